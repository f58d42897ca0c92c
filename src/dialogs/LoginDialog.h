#pragma once

// The "Account" dialog of the Log In command: the user name ("ID", field 1002) and
// the password ("Password", field 1003, masked), with OK and Cancel. It starts with
// the texts it is given and, after OK, answers what the user entered.
//
// Threads: user-interface thread only.

#include <string>

#include <QDialog>

class QLineEdit;

namespace orvane {

class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kUserId = 1002;
    static constexpr int kPasswordId = 1003;

    LoginDialog(const std::string& user, const std::string& password, QWidget* parent = nullptr);

    // The fields' texts as of the last OK (the initial texts before that).
    const std::string& User() const { return user_; }
    const std::string& Password() const { return password_; }

    QLineEdit* UserEdit() const { return userEdit_; }
    QLineEdit* PasswordEdit() const { return passwordEdit_; }

    void accept() override;

private:
    std::string user_;
    std::string password_;
    QLineEdit* userEdit_;
    QLineEdit* passwordEdit_;
};

}  // namespace orvane
