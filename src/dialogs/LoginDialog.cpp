#include "dialogs/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"

namespace orvane {

LoginDialog::LoginDialog(const std::string& user, const std::string& password, QWidget* parent)
    : QDialog(parent), user_(user), password_(password), userEdit_(new QLineEdit(this)),
      passwordEdit_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Account"));

    userEdit_->setObjectName(QString::number(kUserId));
    userEdit_->setText(QString::fromStdString(user));
    passwordEdit_->setObjectName(QString::number(kPasswordId));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setText(QString::fromStdString(password));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ID"), userEdit_);
    form->addRow(QStringLiteral("Password"), passwordEdit_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons(this));
    setMinimumWidth(260);
}

void LoginDialog::accept()
{
    user_ = userEdit_->text().toStdString();
    password_ = passwordEdit_->text().toStdString();
    QDialog::accept();
}

}  // namespace orvane
