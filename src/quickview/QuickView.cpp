/*
 * Opens the quick-view dialog for one device from C strings, turning nulls into empty texts and
 * showing a message instead when there is nothing to show.
 */
#include "quickview/QuickView.h"

#include <QApplication>
#include <QMessageBox>

#include "commands/HandOffCommands.h"
#include "quickview/CQuickViewDlg.h"

namespace orvane {

void Open_QuickView(const char* address, const char* user, const char* password, std::uint32_t kind,
                    const char* modelListFile)
{
    // Without a Qt application there is no window to open, so the call does nothing at all.
    if (QApplication::instance() == nullptr)
        return;
    QuickViewTarget target;
    target.address = address != nullptr ? address : "";
    target.user = user != nullptr ? user : "";
    target.password = password != nullptr ? password : "";
    target.kind = kind;
    target.modelListFile = modelListFile != nullptr ? modelListFile : "";
    QWidget* parent = QApplication::activeWindow();
    // Only the maker's kind and the ONVIF kind have a reader, so every other kind gets the
    // message, as an empty address does.
    if (target.address.empty() || (kind != kQuickViewKindMaker && kind != kQuickViewKindOnvif)) {
        QMessageBox::information(parent, QObject::tr("Quick View"),
                                 QObject::tr("There is nothing to show for this device: it offers neither the "
                                             "maker's configuration page nor ONVIF."));
        return;
    }
    // exec runs the dialog modally, so this returns only once the user has closed it.
    CQuickViewDlg dialog(std::move(target), parent);
    dialog.exec();
}

}  // namespace orvane
