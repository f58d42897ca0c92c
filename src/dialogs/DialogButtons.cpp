/*
 * Builds the standard OK/Cancel button box wired to a dialog's accept and reject slots, and finds
 * those buttons again by their numeric ids.
 */
#include "dialogs/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace orvane {

QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // DialogButton searches for these names; findChild is recursive, so the buttons are found even
    // though their parent is the box.
    ok->setObjectName(QString::number(kIdOk));
    cancel->setObjectName(QString::number(kIdCancel));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QPushButton* DialogButton(const QDialog* dialog, int id)
{
    return dialog->findChild<QPushButton*>(QString::number(id));
}

}  // namespace orvane
