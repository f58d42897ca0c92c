/*
 * Shows the application's plain-text message boxes and its Yes/No question under
 * kApplicationTitle. CommandPrompts answers ICommandPrompts by opening each dialog modally over
 * parent_ and handing back what the user chose.
 */
#include "dialogs/CommandPrompts.h"

#include <QMessageBox>

#include "dialogs/CAssignIPAddressDlg.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/MaintenanceTaskDialog.h"

namespace orvane {

void ShowMessageBox(QWidget* parent, const std::string& text, MessageIcon icon)
{
    // Any icon other than Warning or Critical shows no icon.
    const QMessageBox::Icon shown = icon == MessageIcon::Warning    ? QMessageBox::Warning
                                    : icon == MessageIcon::Critical ? QMessageBox::Critical
                                                                    : QMessageBox::NoIcon;
    QMessageBox box(shown, QString::fromLatin1(kApplicationTitle), QString::fromStdString(text), QMessageBox::Ok,
                    parent);
    // Plain text keeps device, group and file names from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool AskBeforeDestroying(QWidget* parent, const std::string& question)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

CommandPrompts::CommandPrompts(QWidget* parent) : parent_(parent) {}

bool CommandPrompts::ShowAssignIPDialog(AssignIPDialogModel& dialog)
{
    // "Invalid IP range" belongs over the dialog, not over the view behind it.
    CommandPrompts overDialog(nullptr);
    CAssignIPAddressDlg window(dialog, overDialog, parent_);
    overDialog.parent_ = &window;
    return window.exec() == QDialog::Accepted;
}

int CommandPrompts::ConfirmMaintenance(const MaintenanceQuestion& question)
{
    return orvane::ConfirmMaintenance(parent_, question);
}

bool CommandPrompts::ShowLoginDialog(std::string& user, std::string& password, const LoginRequest& request)
{
    LoginDialog window(user, password, parent_);
    window.SetRequest(request.subject, request.refusal);
    // On Cancel, user and password are left as the caller passed them.
    if (window.exec() != QDialog::Accepted)
        return false;
    user = window.User();
    password = window.Password();
    return true;
}

void CommandPrompts::ShowMessage(const std::string& text)
{
    ShowMessageBox(parent_, text);
}

}  // namespace orvane
