#pragma once

// The emergency upgrade program's window: for the one device it was started for, the
// user picks a firmware file (and the port and login if they differ from the
// defaults); the file goes to the device's recovery page, and the window follows the
// device until it is back with the new version or says why not. The window's "state"
// property tells tests where it is: "choose", "uploading", "done", "failed".
//
// Threads: user-interface thread; the upload runs on a thread of its own.

#include <QDialog>

#include <memory>

#include "batch/BatchRun.h"
#include "batch/FirmwareUpdate.h"
#include "core/SiteLogins.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace orvane {

class CEmergencyUpgradeDlg : public QDialog {
public:
    // `login` fills the user and password fields (the program gives the default login of
    // the settings); the user may change both.
    CEmergencyUpgradeDlg(const QString& address, FirmwareUpdateOptions options, const Credential& login = {},
                         QWidget* parent = nullptr);

    bool LoadFile(const QString& path);
    // The port and scheme the device's web interface uses (80 without TLS until set).
    void SetWebPort(int port, bool https);
    void reject() override;

private:
    void Upload();
    void SetState(const char* state, const QString& text, bool error = false);
    void SetEditable(bool editable);

    QString address_;
    FirmwareUpdateOptions options_;
    std::shared_ptr<const FirmwareFile> file_;
    QString loadedPath_;
    bool closeWhenFinished_ = false;

    QSpinBox* port_ = nullptr;
    QCheckBox* https_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* fileInfo_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* upload_ = nullptr;
    BatchRun* run_ = nullptr;
};

}  // namespace orvane
