/*
 * POSIX forms of the platform calls for files, folders, file privacy and process figures. A writer
 * calls CreateExclusive, writes, calls FlushToDisk, then MoveReplacing, which relies on rename
 * putting the new file in the target's place in one step. Folder bases come from the environment
 * and are returned only when absolute. Process figures come from getpid and getrusage.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/PrivateFile.h"
#include "platform/ProcessInfo.h"

namespace orvane::platform {

namespace fs = std::filesystem;

std::FILE* CreateExclusive(const fs::path& path, int& error)
{
    // O_EXCL makes the call fail with EEXIST when the name already exists, so an existing file is
    // never reused; the mode 0666 is further narrowed by the process umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    // errno is saved before close and unlink can change it, and the empty file just made is
    // removed, so a failed call leaves no name behind.
    if (file == nullptr) {
        error = errno;
        ::close(fd);
        ::unlink(path.c_str());
    }
    return file;
}

bool FlushToDisk(std::FILE* file)
{
    // fflush moves the stdio buffer to the kernel, then fsync forces it to disk; when fflush
    // fails, fsync is not tried.
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

bool MoveReplacing(const fs::path& from, const fs::path& to, std::error_code& error)
{
    fs::rename(from, to, error);
    return !error;
}

bool CanWriteIn(const fs::path& folder)
{
    // Making an entry in a folder needs both write and search permission, hence W_OK and X_OK
    // together; access checks the real user id, not the effective one.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Nothing to do: POSIX streams never translate line ends.
void SetBinaryMode(std::FILE* /*stream*/) {}

FileAccess WhoMayOpen(const fs::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return FileAccess::Missing;
    if (!S_ISREG(status.st_mode))
        return FileAccess::NotAFile;
    // Any group or other bit counts, read, write or execute: mode 0640 gives OthersToo, 0600 gives
    // OwnerOnly. stat follows symbolic links, so a link is judged by its target.
    return (status.st_mode & (S_IRWXG | S_IRWXO)) != 0 ? FileAccess::OthersToo : FileAccess::OwnerOnly;
}

std::string OwnerOnlyCommand(const std::string& name)
{
    return "chmod 600 " + name;
}

namespace {

fs::path AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // Empty for an unset, empty or relative value, so a relative HOME never yields a folder
    // relative to the working directory.
    if (value == nullptr || value[0] == '\0')
        return {};
    fs::path folder(value);
    return folder.is_absolute() ? folder : fs::path();
}

}  // namespace

fs::path MachineDataBase()
{
    return "/var/lib";
}

fs::path UserDataBase()
{
    if (fs::path data = AbsoluteFromEnvironment("XDG_DATA_HOME"); !data.empty())
        return data;
    if (fs::path home = AbsoluteFromEnvironment("HOME"); !home.empty())
        return home / ".local" / "share";
    return {};
}

fs::path UserConfigBase()
{
    if (fs::path config = AbsoluteFromEnvironment("XDG_CONFIG_HOME"); !config.empty())
        return config;
    if (fs::path home = AbsoluteFromEnvironment("HOME"); !home.empty())
        return home / ".config";
    return {};
}

fs::path ExecutablePath()
{
    std::error_code error;
    // The /proc/self/exe link names the running program on Linux; where it cannot be read the
    // result is empty.
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

long ProcessId()
{
    return static_cast<long>(::getpid());
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are summed apart: 1 s 600000 µs of user time plus 0 s 500000 µs of
    // system time gives 1 + 1100000 / 1e6 = 2.1.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes.
    return usage.ru_maxrss;
}

}  // namespace orvane::platform
