/*
 * Windows forms of the same file, folder, privacy and process calls. New files come from the C
 * runtime's _wsopen_s with exclusive, binary and non-inherited flags, are forced to disk with
 * _commit and put in place with MoveFileExW. Whether a folder takes new files is learned by making
 * a probe file there; whether a file is private, by walking the allowing entries of its access
 * list against its owner, the process's user and a few well-known accounts. Folder bases come from
 * ProgramData and APPDATA.
 */
#include <windows.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/PrivateFile.h"
#include "platform/ProcessInfo.h"
#include "platform/Text.h"

namespace orvane::platform {

namespace fs = std::filesystem;

std::FILE* CreateExclusive(const fs::path& path, int& error)
{
    int fd = -1;
    // _wsopen_s returns the errno value itself, so `error` is 0 on success; _SH_DENYNO lets others
    // open the file meanwhile, and _S_IWRITE keeps it from being read-only once closed.
    error = _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                      _S_IREAD | _S_IWRITE);
    if (error != 0 || fd < 0)
        return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    // As on POSIX: the descriptor is closed and the empty file removed, so a failed call leaves no
    // name behind.
    if (file == nullptr) {
        error = errno;
        _close(fd);
        _wunlink(path.c_str());
    }
    return file;
}

bool FlushToDisk(std::FILE* file)
{
    // _commit is the runtime's call that forces the file's data to disk.
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool MoveReplacing(const fs::path& from, const fs::path& to, std::error_code& error)
{
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk; on success `error` is cleared,
    // so callers may test it alone.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error.clear();
        return true;
    }
    // GetLastError codes belong to system_category, so message() gives Windows' own text for them.
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return false;
}

bool CanWriteIn(const fs::path& folder)
{
    // The access list decides, which no attribute shows: a file made and removed again tells.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The name carries the process id and the attempt number; CREATE_NEW never opens an
        // existing file, so a leftover probe only moves on to the next number, up to eight tries,
        // then false.
        const fs::path probe = folder / (L".orvane-write-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                         std::to_wstring(attempt));
        // FILE_FLAG_DELETE_ON_CLOSE removes the probe when its handle closes, so success leaves
        // nothing in the folder.
        HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        // Any other error, access denied among them, means the folder takes no new file.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

void SetBinaryMode(std::FILE* stream)
{
    // Buffered bytes are flushed first, so they are written under the old mode before the switch.
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

namespace {

bool SameSid(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    // SECURITY_MAX_SID_SIZE holds any well-known SID; no domain is given, so a type that needs one
    // fails to build and the answer is false.
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

// The user the process runs as, whom a file the user made names as its owner.
std::vector<BYTE> ProcessUser()
{
    std::vector<BYTE> user;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return user;
    DWORD size = 0;
    // The first call, with no buffer, only reports the size needed; a size of 0 means it failed
    // and the user stays empty.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        // The SID points into `buffer`, which is freed on return, so its bytes are copied out.
        user.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    }
    CloseHandle(token);
    // Empty when the token cannot be read; WhoMayOpen then leaves the user out of its comparison.
    return user;
}

}  // namespace

FileAccess WhoMayOpen(const fs::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A failed lookup counts as Missing; only a directory is NotAFile, any other entry is judged
    // by its access list.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileAccess::Missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileAccess::NotAFile;
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A file whose security cannot be read is reported as Missing too.
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return FileAccess::Missing;
    std::vector<BYTE> user = ProcessUser();
    // No access list at all lets everybody in.
    FileAccess access = list == nullptr ? FileAccess::OthersToo : FileAccess::OwnerOnly;
    constexpr ACCESS_MASK kReadOrChange = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_READ |
                                          GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;
    // The loop ends at the first entry that lets someone else in; deny and other entry types are
    // skipped, so only allowing entries can turn the answer to OthersToo.
    for (DWORD i = 0; list != nullptr && i < list->AceCount && access == FileAccess::OwnerOnly; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // An entry granting none of these, read-attributes only for example, does not count.
        if ((allowed->Mask & kReadOrChange) == 0)
            continue;
        // SidStart is the first word of the SID stored inline in the entry, so its address is the
        // SID itself.
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        // Entries for the file's owner, the process's user, LocalSystem, the Administrators group
        // or Creator Owner keep the answer OwnerOnly.
        const bool trusted = (owner != nullptr && EqualSid(sid, owner)) ||
                             (!user.empty() && EqualSid(sid, user.data())) || SameSid(sid, WinLocalSystemSid) ||
                             SameSid(sid, WinBuiltinAdministratorsSid) || SameSid(sid, WinCreatorOwnerSid);
        if (!trusted)
            access = FileAccess::OthersToo;
    }
    // `owner` and `list` point into `descriptor`, so it is freed only after the loop.
    LocalFree(descriptor);
    return access;
}

std::string OwnerOnlyCommand(const std::string& name)
{
    // /inheritance:r drops inherited entries and /grant:r replaces the user's grants with full
    // control; the command prompt expands %USERNAME% when the user types it.
    return "icacls \"" + name + "\" /inheritance:r /grant:r \"%USERNAME%\":F";
}

namespace {

fs::path AbsoluteFromEnvironment(const wchar_t* name)
{
    // The wide environment: a user's folder may hold characters the ANSI one cannot.
    const wchar_t* value = _wgetenv(name);
    if (value == nullptr || value[0] == L'\0')
        return {};
    fs::path folder(value);
    return folder.is_absolute() ? folder : fs::path();
}

}  // namespace

fs::path MachineDataBase()
{
    // Empty when ProgramData is unset or not absolute.
    return AbsoluteFromEnvironment(L"ProgramData");
}

fs::path UserDataBase()
{
    return AbsoluteFromEnvironment(L"APPDATA");
}

fs::path UserConfigBase()
{
    // Settings and data share APPDATA on Windows.
    return AbsoluteFromEnvironment(L"APPDATA");
}

fs::path ExecutablePath()
{
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        // A path cut short returns the buffer's full size, so equal length doubles the buffer and
        // tries again: 1024, 2048, and so on; 0 means failure.
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return fs::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

long ProcessId()
{
    return static_cast<long>(GetCurrentProcessId());
}

double ProcessCpuSeconds()
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // A FILETIME is a 64-bit count split into two halves; 25,000,000 ticks of kernel plus user
    // time give 2.5 seconds.
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100 ns ticks
}

long PeakResidentKilobytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    // PeakWorkingSetSize is in bytes; dividing by 1024 gives kilobytes, rounded down.
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace orvane::platform
