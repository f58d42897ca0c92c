/*
 * Builds the login dialog: a device line and a refusal line above a form with the user and the
 * masked password, then OK and Cancel. The constructor copies the given credentials both into its
 * members and into the edits, so User() and Password() answer the initial values until accept
 * copies the edits back. Rejecting leaves the members unchanged.
 */
#include "dialogs/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"

namespace orvane {

LoginDialog::LoginDialog(const std::string& user, const std::string& password, QWidget* parent)
    : QDialog(parent), user_(user), password_(password), subject_(new QLabel(this)), refusal_(new QLabel(this)),
      userEdit_(new QLineEdit(this)), passwordEdit_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Account"));

    // The numeric ids become the object names "1002" and "1003", by which the edits can be found.
    userEdit_->setObjectName(QString::number(kUserId));
    userEdit_->setText(QString::fromStdString(user));
    passwordEdit_->setObjectName(QString::number(kPasswordId));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setText(QString::fromStdString(password));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ID"), userEdit_);
    form->addRow(QStringLiteral("Password"), passwordEdit_);

    subject_->setObjectName(QStringLiteral("loginSubject"));
    subject_->setTextFormat(Qt::PlainText);
    subject_->setWordWrap(true);
    refusal_->setObjectName(QStringLiteral("loginRefusal"));
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet(QStringLiteral("color: #b00020;"));
    // Both message lines start empty and hidden until SetRequest is called with texts.
    SetRequest({}, {});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subject_);
    layout->addWidget(refusal_);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons(this));
    setMinimumWidth(260);
}

void LoginDialog::SetRequest(const std::string& subject, const std::string& refusal)
{
    // Device texts are shown as plain text: a model name is no markup.
    subject_->setText(subject.empty() ? QString()
                                      : QStringLiteral("Log in to %1").arg(QString::fromStdString(subject)));
    subject_->setVisible(!subject.empty());
    refusal_->setText(QString::fromStdString(refusal));
    refusal_->setVisible(!refusal.empty());
}

void LoginDialog::accept()
{
    // Only OK reaches here: accept is overridden and reject is not, so Cancel keeps the previous
    // texts.
    user_ = userEdit_->text().toStdString();
    password_ = passwordEdit_->text().toStdString();
    QDialog::accept();
}

}  // namespace orvane
