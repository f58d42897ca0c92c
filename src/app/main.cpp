// orvane: the desktop application.
#include <QApplication>

#include "app/CTessalyV2App.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    orvane::CTessalyV2App app;
    if (!app.InitInstance()) return 0;
    const int status = QApplication::exec();
    app.ExitInstance();
    return status;
}
