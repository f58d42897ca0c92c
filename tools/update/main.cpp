// The emergency upgrade program: started with one device's address as its only
// argument, it uploads a firmware file to that device's recovery loader.
#include <QApplication>
#include <QMessageBox>

#include "CEmergencyUpgradeDlg.h"
#include "search/DiscoveryTargets.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvane Emergency Firmware Upgrade");
    const QStringList arguments = QApplication::arguments();
    std::uint32_t address = 0;
    // The address is the one thing this program is told; anything else is refused
    // rather than guessed at.
    if (arguments.size() != 2 || !orvane::ParseIpv4Address(arguments[1].toStdString(), address)) {
        QMessageBox::critical(nullptr, QObject::tr("Emergency Firmware Upgrade"),
                              QObject::tr("Start this program with the device's IPv4 address as its only argument."));
        return 2;
    }
    orvane::CEmergencyUpgradeDlg dialog(QString::fromStdString(orvane::FormatIpv4Address(address)),
                                        orvane::FirmwareUpdateOptions{});
    dialog.exec();
    return 0;
}
