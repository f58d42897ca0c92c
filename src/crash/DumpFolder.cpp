/*
 * Picks the crash dump folder from the machine, executable and user folders in that order. The
 * machine and user dump subfolders are created when missing. Writability is judged by
 * platform::CanWriteIn.
 */
#include "crash/DumpFolder.h"

#include <system_error>

#include "core/AppFolders.h"
#include "platform/Files.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

bool IsWritableFolder(const fs::path& folder)
{
    std::error_code error;
    return !folder.empty() && fs::is_directory(folder, error) && platform::CanWriteIn(folder);
}

bool MakeFolder(const fs::path& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    fs::create_directories(folder, error);
    // An existing folder gives no error from create_directories and is then judged only by whether
    // it can be written in.
    return !error && IsWritableFolder(folder);
}

}  // namespace

fs::path ChooseDumpFolder(const fs::path& machineDataFolder, const fs::path& executableFolder,
                          const fs::path& userDataFolder)
{
    if (!machineDataFolder.empty()) {
        fs::path shared = machineDataFolder / kDumpSubfolder;
        if (MakeFolder(shared))
            return shared;
    }
    // The executable folder is never created; it is used only when it already exists and can be
    // written in.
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
