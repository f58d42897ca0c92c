// orvane: the desktop application.
#include <cstdio>
#include <cstring>
#include <string_view>

#include <QApplication>

#include "app/CTessalyV2App.h"
#include "dialogs/CAboutDlg.h"

int main(int argc, char** argv)
{
    // Answered before the application starts, so it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            const std::string_view version = orvane::BuildVersion();
            std::printf("orvane %.*s\n", static_cast<int>(version.size()), version.data());
            return 0;
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    orvane::CTessalyV2App app;
    if (!app.InitInstance())
        return 0;
    const int status = QApplication::exec();
    app.ExitInstance();
    return status;
}
