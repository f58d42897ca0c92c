#include "batch/BatchoraAPI.h"

#include <QApplication>

#include "batch/CFirmwareUpdateDlg.h"
#include "batch/CQuickSetupDlg.h"

namespace orvane {

namespace {

QWidget* ParentOf(const BatchoraOptions& options)
{
    return options.parent != nullptr ? options.parent : QApplication::activeWindow();
}

}  // namespace

void BatchoraAPI::DoQuickSetup(const std::vector<SetupDeviceInfo>& devices)
{
    if (devices.empty() || QApplication::instance() == nullptr)
        return;
    CQuickSetupDlg dialog(devices, m_options.quickSetupConcurrency, m_options.quickSetup, ParentOf(m_options));
    dialog.exec();
}

void BatchoraAPI::DoFirmwareUpdate(const std::vector<SetupDeviceInfo>& devices)
{
    if (devices.empty() || QApplication::instance() == nullptr)
        return;
    CFirmwareUpdateDlg dialog(devices, m_options.firmwareConcurrency, m_options.firmware, ParentOf(m_options));
    dialog.exec();
}

}  // namespace orvane
