// The emergency upgrade program: started with one device's address as its first
// argument (then, optionally, "--port=N" and "--https" for the web port the device
// serves), it uploads a firmware file to that device's recovery loader.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "CEmergencyUpgradeDlg.h"
#include "core/AppFolders.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "search/DiscoveryTargets.h"

namespace {

// The default device login of the user's settings file (docs/settings.md), or the
// built-in one when there is no file.
orvane::Credential DefaultLogin()
{
    orvane::Settings settings;
    const std::filesystem::path file = orvane::DefaultSettingsFile();
    orvane::Settings::ValueMap values;
    std::error_code error;
    if (!file.empty() && std::filesystem::exists(file, error)) {
        if (orvane::ReadSettingsFile(file, values))
            settings.LoadValues(values);
        else
            std::fprintf(stderr, "update: cannot read %s; the default login applies\n",
                         orvane::PathToUtf8(file).c_str());
    }
    return orvane::Credential{settings.DefaultUserName(), settings.DefaultPassword()};
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvane Emergency Firmware Upgrade");
    const QStringList arguments = QApplication::arguments();
    std::uint32_t address = 0;
    int port = 0;
    bool https = false;
    // The address and the web port are all this program is told; anything else is
    // refused rather than guessed at.
    bool valid =
        arguments.size() >= 2 && arguments.size() <= 4 && orvane::ParseIpv4Address(arguments[1].toStdString(), address);
    for (qsizetype i = 2; valid && i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--https")) {
            https = true;
        } else if (arguments[i].startsWith(QLatin1String("--port="))) {
            bool number = false;
            port = arguments[i].mid(7).toInt(&number);
            valid = number && port > 0 && port <= 65535;
        } else {
            valid = false;
        }
    }
    if (!valid) {
        QMessageBox::critical(nullptr, QObject::tr("Emergency Firmware Upgrade"),
                              QObject::tr("Start this program with the device's IPv4 address as its first argument, "
                                          "optionally followed by --port=N and --https."));
        return 2;
    }
    orvane::CEmergencyUpgradeDlg dialog(QString::fromStdString(orvane::FormatIpv4Address(address)),
                                        orvane::FirmwareUpdateOptions{}, DefaultLogin());
    if (port != 0)
        dialog.SetWebPort(port, https);
    dialog.exec();
    return 0;
}
