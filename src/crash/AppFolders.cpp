/*
 * Finds the program's folders from the environment and /proc/self/exe, and picks a crash dump
 * folder from three candidates in a fixed order, creating folders where needed. A candidate counts
 * only when it is a directory the process may both write into and enter.
 */
#include "crash/AppFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

namespace {

fs::path AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset, empty or relative value is treated as absent, so UserDataFolder moves on to the
    // next source.
    if (value == nullptr || value[0] != '/')
        return {};
    return fs::path(value);
}

fs::path ExecutablePath()
{
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    // On failure the empty path also makes ExecutableFolder and ExecutableFileName empty.
    return error ? fs::path() : path;
}

bool IsWritableFolder(const fs::path& folder)
{
    std::error_code error;
    // Both write and search permission are needed to create a file inside the folder.
    return !folder.empty() && fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool MakeFolder(const fs::path& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    // create_directories reports no error when the folder already exists, so an existing folder
    // goes on to the writability test.
    fs::create_directories(folder, error);
    return !error && IsWritableFolder(folder);
}

}  // namespace

fs::path MachineDataFolder()
{
    return "/var/lib";
}

fs::path UserDataFolder()
{
    // XDG_DATA_HOME takes precedence over HOME.
    if (fs::path data = AbsoluteFromEnvironment("XDG_DATA_HOME"); !data.empty())
        return data / kAppFolderName;
    if (fs::path home = AbsoluteFromEnvironment("HOME"); !home.empty())
        return home / ".local" / "share" / kAppFolderName;
    return {};
}

fs::path ExecutableFolder()
{
    return ExecutablePath().parent_path();
}

std::string ExecutableFileName()
{
    return ExecutablePath().filename().string();
}

fs::path ChooseDumpFolder(const fs::path& machineDataFolder, const fs::path& executableFolder,
                          const fs::path& userDataFolder)
{
    if (!machineDataFolder.empty()) {
        fs::path shared = machineDataFolder / kDumpSubfolder;
        if (MakeFolder(shared))
            return shared;
    }
    // The executable folder is never created; it is used only when it already exists and is
    // writable.
    if (IsWritableFolder(executableFolder))
        return executableFolder;
    if (!userDataFolder.empty()) {
        fs::path own = userDataFolder / "Dump";
        if (MakeFolder(own))
            return own;
    }
    return {};
}

fs::path ChooseDumpFolder()
{
    return ChooseDumpFolder(MachineDataFolder(), ExecutableFolder(), UserDataFolder());
}

}  // namespace orvane
