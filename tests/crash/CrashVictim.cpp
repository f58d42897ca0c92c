// Installs the dump writer, points it at the folder given as the first argument
// and crashes as the second argument says: "segv", "abort", "fpe" or "thread"
// (a null write on a named worker thread); "core" and "no-core" make the folder the
// current one (where a "core" pattern puts its file) and crash as "segv", "no-core"
// after turning core dumps off as the application does. Further arguments are
// ignored; the tests pass a password there to show it never reaches the dump.

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "crash/CoreDumps.h"
#include "crash/MiniDumper.h"

// Volatile so the compiler cannot see the null write coming and turn it into a
// trap. The crashing functions are left alone by the undefined-behaviour
// sanitizer, which would otherwise end the process before the signal.
int* volatile g_nowhere = nullptr;
volatile int g_zero = 0;

__attribute__((noinline, no_sanitize("undefined"))) void CrashHere()
{
    *g_nowhere = 42;
}

__attribute__((noinline)) void AbortHere()
{
    std::abort();
}

__attribute__((noinline, no_sanitize("undefined"))) int DivideHere(int value)
{
    return value / g_zero;
}

__attribute__((noinline)) void CrashOnWorker()
{
    pthread_setname_np(pthread_self(), "crash-worker");
    CrashHere();
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    orvane::MiniDumper dumper;
    if (!dumper.SetDumpFolder(argv[1]))
        return 3;

    if (std::strcmp(argv[2], "segv") == 0) {
        CrashHere();
    } else if (std::strcmp(argv[2], "core") == 0 || std::strcmp(argv[2], "no-core") == 0) {
        if (::chdir(argv[1]) != 0)
            return 5;
        if (std::strcmp(argv[2], "no-core") == 0 && !orvane::TurnOffCoreDumps())
            return 6;
        CrashHere();
    } else if (std::strcmp(argv[2], "abort") == 0) {
        AbortHere();
    } else if (std::strcmp(argv[2], "fpe") == 0) {
        return DivideHere(argc);
    } else if (std::strcmp(argv[2], "thread") == 0) {
        std::thread worker(CrashOnWorker);
        worker.join();
    }
    return 4;
}
