#pragma once

// The window of a setup module: one device's identity (read only) and its host name,
// camera name and addressing, read from the device and written back on Apply. The
// device is talked to on a thread of its own; the window shows what it is doing in
// its "state" property ("reading", "ready", "saving", "saved", "failed") as well as
// in words.
//
// Threads: user-interface thread.

#include <QDialog>

#include <memory>
#include <thread>

#include "DeviceSetupBackend.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

class CDeviceSetupDlg : public QDialog {
public:
    CDeviceSetupDlg(std::unique_ptr<IDeviceSetupBackend> backend, const QString& title,
                    const std::vector<std::pair<std::string, std::string>>& knownFacts, QWidget* parent);
    ~CDeviceSetupDlg() override;

    // True once the user saved a change to the device.
    bool Saved() const { return saved_; }

private:
    void Run(std::function<void()> work);
    void OnRead(bool ok, const DeviceSetupValues& values, const QString& error);
    void OnWritten(bool ok, const DeviceSetupValues& values, const QString& error);
    void Apply();
    void SetState(const char* state, const QString& text, bool error = false);
    void SetEditable(bool editable);
    DeviceSetupValues FormValues() const;

    std::unique_ptr<IDeviceSetupBackend> backend_;
    std::thread worker_;
    DeviceSetupValues values_;  // as last read from or written to the device
    bool saved_ = false;

    QFormLayout* identity_ = nullptr;
    QLineEdit* hostName_ = nullptr;
    QLineEdit* cameraName_ = nullptr;
    QCheckBox* dhcp_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* netmask_ = nullptr;
    QLineEdit* gateway_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace orvane
