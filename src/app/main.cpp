// orvane: the desktop application.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QApplication>

#include "app/CTessalyV2App.h"
#include "crash/CoreDumps.h"
#include "dialogs/CAboutDlg.h"

namespace {

// glibc gives threads that allocate at the same moment heaps of their own (up to
// eight per core) and keeps what each heap once held; the finder's and the checker's
// pools allocate on many threads, and with 10,000 devices the extra heaps held about
// 11 MB. Two are plenty for the window's thread and the pools on a laptop's few cores.
// Blocks of 256 kB and more (a copy of every device for a round of checks, a burst
// of changes on its way to a window) are mapped and given back when freed: by
// default glibc raises that bound each time such a block is freed, and the next ones
// stay in the heap for good. The usual environment variables still decide.
void LimitHeapGrowth()
{
#if defined(__GLIBC__)
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr)
        mallopt(M_ARENA_MAX, 2);
    if (std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr)
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    LimitHeapGrowth();  // before any thread starts
    // Passwords live in this process's memory; the crash dump writer, which holds none,
    // reports crashes instead.
    if (!orvane::TurnOffCoreDumps())
        std::fprintf(stderr, "orvane: core dumps could not be turned off\n");
    // Answered before the application starts, so it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            const std::string_view version = orvane::BuildVersion();
            std::printf("orvane %.*s\n", static_cast<int>(version.size()), version.data());
            return 0;
        }
    }
    QApplication application(argc, argv);
    // Named, so nothing Qt keeps for us lands under a made-up organization.
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    orvane::CTessalyV2App app;
    if (!app.InitInstance())
        return 0;
    const int status = QApplication::exec();
    app.ExitInstance();
    return status;
}
