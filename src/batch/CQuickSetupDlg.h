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
    int Concurrency() const override { return m_concurrency; }
    void SetFormEnabled(bool enabled) override;
    void OnDeviceSucceeded(std::size_t index) override;

private:
    int m_concurrency;
    QuickSetupOptions m_options;
    QuickSetupSettings m_running;  // what the current run sends

    QGroupBox* m_passwordGroup = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QGroupBox* m_timeGroup = nullptr;
    QLineEdit* m_timeServer = nullptr;
    QComboBox* m_timeZone = nullptr;
    QGroupBox* m_addressGroup = nullptr;
    QRadioButton* m_keep = nullptr;
    QRadioButton* m_dhcp = nullptr;
    QRadioButton* m_fixed = nullptr;
    QLineEdit* m_firstAddress = nullptr;
    QLineEdit* m_netmask = nullptr;
    QLineEdit* m_gateway = nullptr;
};

}  // namespace orvane
