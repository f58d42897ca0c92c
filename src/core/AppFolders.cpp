/*
 * Resolves the application's folders from the platform's base folders, adding the application
 * folder name to the per-user ones.
 */
#include "core/AppFolders.h"

#include "platform/Folders.h"

namespace orvane {

namespace fs = std::filesystem;

fs::path MachineDataFolder()
{
    return platform::MachineDataBase();
}

fs::path UserDataFolder()
{
    const fs::path base = platform::UserDataBase();
    // An empty base stays empty instead of becoming the relative path "Orvane".
    return base.empty() ? base : base / kAppFolderName;
}

fs::path UserConfigFolder()
{
    const fs::path base = platform::UserConfigBase();
    return base.empty() ? base : base / kAppFolderName;
}

fs::path ExecutablePath()
{
    return platform::ExecutablePath();
}
fs::path ExecutableFolder()
{
    return ExecutablePath().parent_path();
}

std::string ExecutableFileName()
{
    return PathToUtf8(ExecutablePath().filename());
}

std::string PathToUtf8(const fs::path& path)
{
    // u8string holds char8_t, so its bytes are copied unchanged into a std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace orvane
