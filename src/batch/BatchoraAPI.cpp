/*
 * Each call shows one modal batch dialog for the given devices, using the stored options for
 * concurrency, job settings and parent. Both calls return at once, showing nothing, when the list
 * is empty or no QApplication exists.
 */
#include "batch/BatchoraAPI.h"

#include <QApplication>

#include "batch/CFirmwareUpdateDlg.h"
#include "batch/CQuickSetupDlg.h"

namespace orvane {

namespace {

QWidget* ParentOf(const BatchoraOptions& options)
{
    // With no parent set, whichever window is active at the moment of the call becomes the parent,
    // and this may be null.
    return options.parent != nullptr ? options.parent : QApplication::activeWindow();
}

}  // namespace

void BatchoraAPI::DoQuickSetup(const std::vector<SetupDeviceInfo>& devices)
{
    if (devices.empty() || QApplication::instance() == nullptr)
        return;
    CQuickSetupDlg dialog(devices, options_.quickSetupConcurrency, options_.quickSetup, ParentOf(options_));
    dialog.exec();
}

void BatchoraAPI::DoFirmwareUpdate(const std::vector<SetupDeviceInfo>& devices)
{
    if (devices.empty() || QApplication::instance() == nullptr)
        return;
    CFirmwareUpdateDlg dialog(devices, options_.firmwareConcurrency, options_.firmware, ParentOf(options_));
    dialog.exec();
}

}  // namespace orvane
