#pragma once

// The quick setup window: the settings an installer gives all the listed devices,
// and their table.

#include "batch/CBatchDlg.h"
#include "batch/QuickSetup.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace orvane {

class CQuickSetupDlg : public CBatchDlg {
public:
    CQuickSetupDlg(std::vector<SetupDeviceInfo> devices, int concurrency, QuickSetupOptions options,
                   QWidget* parent = nullptr);

    // The settings as the form holds them now.
    QuickSetupSettings FormSettings() const;

protected:
    bool PrepareRun(QString& problem) override;
    DeviceJob MakeJob() override;
    int Concurrency() const override { return concurrency_; }
    void SetFormEnabled(bool enabled) override;
    void OnDeviceSucceeded(std::size_t index) override;

private:
    int concurrency_;
    QuickSetupOptions options_;
    QuickSetupSettings running_;  // what the current run sends

    QGroupBox* passwordGroup_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QGroupBox* timeGroup_ = nullptr;
    QLineEdit* timeServer_ = nullptr;
    QComboBox* timeZone_ = nullptr;
    QGroupBox* addressGroup_ = nullptr;
    QRadioButton* keep_ = nullptr;
    QRadioButton* dhcp_ = nullptr;
    QRadioButton* fixed_ = nullptr;
    QLineEdit* firstAddress_ = nullptr;
    QLineEdit* netmask_ = nullptr;
    QLineEdit* gateway_ = nullptr;
};

}  // namespace orvane
