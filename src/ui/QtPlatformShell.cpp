#include "ui/QtPlatformShell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace orvane {

bool QtPlatformShell::OpenWebPage(const std::string& address)
{
    // The commands build the address from a checked IPv4 address and a port only;
    // anything that does not parse as a plain http(s) address is refused here too.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (QDesktopServices::openUrl(url))
        return true;
    if (notice_) {
        notice_(address);
        return false;
    }
    QMessageBox box(
        QMessageBox::Information, QStringLiteral("Orvane"),
        QStringLiteral("No web browser could be started. The device's web page is at:\n\n%1").arg(url.toString()),
        QMessageBox::Ok, QApplication::activeWindow());
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
    return false;
}

bool QtPlatformShell::StartProgram(const ProgramLaunch& launch)
{
    QStringList arguments;
    for (const std::string& argument : launch.arguments)
        arguments << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(launch.program), arguments,
                                   QString::fromStdString(launch.workingFolder));
}

}  // namespace orvane
