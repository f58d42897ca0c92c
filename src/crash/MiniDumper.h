#pragma once

// Turns a fatal signal anywhere in the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS; on Windows an unhandled exception) into a dump file
//   "<dump folder>/<executable>-YYYYMMDD-HHMMSS.dmp"   (local time of the crash)
// that says what helps most without a debugger: the version, the signal and its
// code, the faulting address, the crashing thread, the registers that matter, a
// symbolised backtrace of the crashing thread and the loaded modules (the
// process's memory map). It holds no memory contents, environment or command
// line, so no password can end up in it. The process then ends by the same signal.
//
// On Windows the dump is the system's own minidump (MiniDumpWriteDump, read by
// WinDbg and Visual Studio): the threads and their stacks, the registers, the loaded
// modules and the exception, the version as a comment; no heap, so no password kept
// there. The process then ends with the exception's code. MiniDumper.cpp is the POSIX
// half, MiniDumperWindows.cpp the Windows one.
//
// The handler uses only async-signal-safe calls: everything it needs (symbol
// table, buffers, time-zone offset, an alternate signal stack for the installing
// thread) is prepared when the dumper is constructed.
//
// The first dumper constructed registers itself and installs the handlers; its
// destruction restores the previous handlers. Later dumpers are inert.
//
// Threads: construct, set the folder and destroy on one thread (the main
// frame's); the handler runs on whichever thread crashed. A second thread that
// crashes while a dump is being written waits for the process to end.

#include <csignal>
#include <cstddef>
#include <string>

#if defined(_WIN32)
struct _EXCEPTION_POINTERS;
#else
#include "crash/ElfSymbolTable.h"
#endif

namespace orvane {

class MiniDumper {
public:
    static constexpr std::size_t kMaxPath = 4096;

    // `version` is written into every dump; empty: this build's version.
    explicit MiniDumper(const std::string& version = {});
    virtual ~MiniDumper();
    MiniDumper(const MiniDumper&) = delete;
    MiniDumper& operator=(const MiniDumper&) = delete;

    // Dumps go to `folder` from now on. False (and the folder unchanged) for an
    // empty folder or one longer than the path buffer allows.
    bool SetDumpFolder(const std::string& folder);
    const char* DumpFolder() const { return dumpFolder_; }
    // The executable's folder, the default dump folder.
    const char* ModuleFolder() const { return moduleFolder_; }
    const char* ModuleFileName() const { return moduleFileName_; }
    const char* Version() const { return version_; }

    // Formats the dump path for the current local time into DumpPath(). Runs in
    // the signal handler, so it must stay async-signal-safe in overrides too.
    virtual void BuildDumpPath();
    const char* DumpPath() const { return dumpPath_; }

    bool IsRegistered() const;
    static MiniDumper* Registered();

private:
#if defined(_WIN32)
    static long __stdcall OnUnhandledException(::_EXCEPTION_POINTERS* exception);
    bool WriteDump(::_EXCEPTION_POINTERS* exception);
#else
    static void OnFatalSignal(int signal, siginfo_t* info, void* context);
    void WriteDump(int signal, const siginfo_t* info, const void* context);
#endif
    void RefreshTimeZoneOffset();

    char dumpPath_[kMaxPath] = {};
    char moduleFolder_[kMaxPath] = {};
    char moduleFileName_[256] = {};
    char dumpFolder_[kMaxPath] = {};
    char version_[64] = {};
    long utcOffsetSeconds_ = 0;  // of local time, taken outside the handler
#if !defined(_WIN32)
    crash::ElfSymbolTable symbols_;
#endif
};

}  // namespace orvane
