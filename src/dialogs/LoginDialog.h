#pragma once

// The "Account" dialog of the Log In command: which device it is for (or how many),
// whether the device refused its login, the user name ("ID", field 1002) and the
// password ("Password", field 1003, masked), with OK and Cancel. It starts with the
// texts it is given and, after OK, answers what the user entered.
//
// Threads: user-interface thread only.

#include <string>

#include <QDialog>

class QLabel;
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

    // The device line and the refusal line; an empty text hides its line.
    void SetRequest(const std::string& subject, const std::string& refusal);
    QLabel* SubjectLabel() const { return subject_; }
    QLabel* RefusalLabel() const { return refusal_; }

    QLineEdit* UserEdit() const { return userEdit_; }
    QLineEdit* PasswordEdit() const { return passwordEdit_; }

    void accept() override;

private:
    std::string user_;
    std::string password_;
    QLabel* subject_;
    QLabel* refusal_;
    QLineEdit* userEdit_;
    QLineEdit* passwordEdit_;
};

}  // namespace orvane
