// Windows' crash victim: installs the dump writer, points it at the folder given as
// the first argument, keeps the password given as the third on the heap and crashes
// as the second says: "access" (a null write) or "thread" (the same on a worker thread).

#include <cstring>
#include <string>
#include <thread>

#include "crash/MiniDumper.h"

int* volatile g_nowhere = nullptr;

__attribute__((noinline)) void CrashHere()
{
    *g_nowhere = 42;
}

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    orvane::MiniDumper dumper;
    if (!dumper.SetDumpFolder(argv[1]))
        return 3;
    // Long enough to live on the heap, where a password held by the program would.
    const std::string kept = std::string(argv[3]) + "-kept-on-the-heap-by-the-victim";
    if (std::strcmp(argv[2], "access") == 0) {
        CrashHere();
    } else if (std::strcmp(argv[2], "thread") == 0) {
        std::thread worker(CrashHere);
        worker.join();
    }
    return kept.empty() ? 5 : 4;
}
