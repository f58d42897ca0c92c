/*
 * Registers an unhandled-exception filter that writes a system minidump through MiniDumpWriteDump
 * and then terminates the process with the exception's code. The constructor resolves the dump
 * function from the System32 copy of dbghelp.dll and computes the local time offset ahead of time.
 * That leaves the filter only to claim g_dumpingThread, build the path and call the preloaded
 * function. Registration and the single-writer rule work through g_registered and g_dumpingThread.
 */
#include "crash/MiniDumper.h"

#include <windows.h>
#include <dbghelp.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "crash/SignalSafeText.h"
#include "platform/CalendarTime.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace orvane {

namespace {

using WriteMiniDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                    PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

std::atomic<MiniDumper*> g_registered{nullptr};
// The thread writing a dump, 0 while none is; a second crashing thread waits.
std::atomic<DWORD> g_dumpingThread{0};
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
// Loaded with the dumper: a crashed process should not load libraries.
WriteMiniDump g_writeMiniDump = nullptr;

// Threads, their stacks and registers, modules (loaded and unloaded), the exception;
// no heap or other memory, so no password held there goes into the file.
constexpr MINIDUMP_TYPE kDumpType =
    static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithThreadInfo | MiniDumpWithUnloadedModules);

// Copies at most capacity-1 characters and always writes a NUL, so capacity must be at least 1.
void CopyText(char* out, std::size_t capacity, const char* text)
{
    std::size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i)
        out[i] = text[i];
    out[i] = '\0';
}

}  // namespace

MiniDumper::MiniDumper(const std::string& version)
{
    CopyText(version_, sizeof(version_), version.empty() ? ORVANE_VERSION : version.c_str());
    const std::filesystem::path exe = platform::ExecutablePath();
    const std::string name = platform::Utf8FromWide(exe.filename().wstring());
    const std::string folder = platform::Utf8FromWide(exe.parent_path().wstring());
    std::string stem = name;
    // Drops a trailing ".exe" or ".EXE" (other casings stay) so the dump is named after the stem.
    // A name that is only ".exe" is kept whole.
    if (stem.size() > 4 && (stem.ends_with(".exe") || stem.ends_with(".EXE")))
        stem.resize(stem.size() - 4);
    CopyText(moduleFileName_, sizeof(moduleFileName_), stem.empty() ? "orvane" : stem.c_str());
    CopyText(moduleFolder_, sizeof(moduleFolder_), folder.empty() ? "." : folder.c_str());
    CopyText(dumpFolder_, sizeof(dumpFolder_), moduleFolder_);
    RefreshTimeZoneOffset();

    MiniDumper* none = nullptr;
    if (!g_registered.compare_exchange_strong(none, this))
        return;
    // LOAD_LIBRARY_SEARCH_SYSTEM32 limits the search to the system folder. If loading fails,
    // g_writeMiniDump stays null and WriteDump never writes, though the filter is still installed.
    if (HMODULE help = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
        g_writeMiniDump =
            reinterpret_cast<WriteMiniDump>(reinterpret_cast<void*>(GetProcAddress(help, "MiniDumpWriteDump")));
    g_previousFilter = SetUnhandledExceptionFilter(&MiniDumper::OnUnhandledException);
}

MiniDumper::~MiniDumper()
{
    if (g_registered.load() != this)
        return;
    SetUnhandledExceptionFilter(g_previousFilter);
    g_registered.store(nullptr);
}

MiniDumper* MiniDumper::Registered()
{
    return g_registered.load();
}

bool MiniDumper::IsRegistered() const
{
    return g_registered.load() == this;
}

bool MiniDumper::SetDumpFolder(const std::string& folder)
{
    // Leave room for "/<name>-YYYYMMDD-HHMMSS.dmp".
    if (folder.empty() || folder.size() + sizeof(moduleFileName_) + 24 >= sizeof(dumpFolder_))
        return false;
    CopyText(dumpFolder_, sizeof(dumpFolder_), folder.c_str());
    RefreshTimeZoneOffset();
    return true;
}

void MiniDumper::RefreshTimeZoneOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    std::tm local{};
    // mktime reads both field sets as local time. Copying tm_isdst makes both conversions apply
    // the same daylight rule, so the difference is the plain offset: at UTC+2, local 14:00 against
    // UTC 12:00 gives 7200.
    if (platform::UtcFields(now, utc) && platform::LocalFields(now, local)) {
        utc.tm_isdst = local.tm_isdst;
        utcOffsetSeconds_ = static_cast<long>(std::mktime(&local) - std::mktime(&utc));
    }
}

void MiniDumper::BuildDumpPath()
{
    // time() plus the stored offset gives the local fields without any local-time conversion
    // inside the filter.
    const crash::CivilTime local = crash::CivilTimeFromSeconds(std::time(nullptr) + utcOffsetSeconds_);
    if (!crash::FormatDumpPath(dumpPath_, sizeof(dumpPath_), dumpFolder_, moduleFileName_, local))
        crash::FormatDumpPath(dumpPath_, sizeof(dumpPath_), moduleFolder_, moduleFileName_, local);
}

long __stdcall MiniDumper::OnUnhandledException(EXCEPTION_POINTERS* exception)
{
    const DWORD self = GetCurrentThreadId();
    DWORD idle = 0;
    // A failed swap means a dump is under way. Any other thread sleeps until the writer terminates
    // the process, while the writer itself, faulting again inside WriteDump, terminates at once
    // without a second dump.
    if (!g_dumpingThread.compare_exchange_strong(idle, self)) {
        // Another thread is writing the dump and ends the process when done.
        if (idle != self)
            Sleep(INFINITE);
        TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    }
    if (MiniDumper* dumper = g_registered.load())
        dumper->WriteDump(exception);
    // The exception's own code, as Windows would have ended the process with.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    // Not reached after TerminateProcess; the value only matches the filter's signature.
    return EXCEPTION_EXECUTE_HANDLER;
}

bool MiniDumper::WriteDump(EXCEPTION_POINTERS* exception)
{
    if (g_writeMiniDump == nullptr)
        return false;
    BuildDumpPath();
    const std::wstring path = platform::WideFromUtf8(dumpPath_);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // FALSE marks the exception pointers as memory of this process.
    MINIDUMP_EXCEPTION_INFORMATION where{GetCurrentThreadId(), exception, FALSE};
    char comment[128] = {};
    crash::FixedText text(comment, sizeof comment);
    text.Append("Orvane ").Append(version_);
    // The stream length counts the terminating NUL, and the comment is cut at 127 characters.
    MINIDUMP_USER_STREAM stream{CommentStreamA, static_cast<ULONG>(text.Length() + 1), comment};
    MINIDUMP_USER_STREAM_INFORMATION streams{1, &stream};
    const BOOL written =
        g_writeMiniDump(GetCurrentProcess(), GetCurrentProcessId(), file, kDumpType, &where, &streams, nullptr);
    CloseHandle(file);
    return written != FALSE;
}

}  // namespace orvane
