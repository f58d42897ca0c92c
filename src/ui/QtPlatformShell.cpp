#include "ui/QtPlatformShell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace orvane {

bool QtPlatformShell::OpenWebPage(const std::string& address) {
    // The commands build the address from a checked IPv4 address and a port only;
    // anything that does not parse as a plain http(s) address is refused here too.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) return false;
    return QDesktopServices::openUrl(url);
}

bool QtPlatformShell::StartProgram(const ProgramLaunch& launch) {
    QStringList arguments;
    for (const std::string& argument : launch.arguments) arguments << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(launch.program), arguments,
                                   QString::fromStdString(launch.workingFolder));
}

}  // namespace orvane
