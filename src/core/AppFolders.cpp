#include "core/AppFolders.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace orvane {

namespace fs = std::filesystem;

namespace {

fs::path AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0')
        return {};
    fs::path folder(value);
    return folder.is_absolute() ? folder : fs::path();
}

}  // namespace

fs::path MachineDataFolder()
{
#if defined(_WIN32)
    return AbsoluteFromEnvironment("ProgramData");
#else
    return "/var/lib";
#endif
}

fs::path UserDataFolder()
{
#if defined(_WIN32)
    if (fs::path data = AbsoluteFromEnvironment("APPDATA"); !data.empty())
        return data / kAppFolderName;
    return {};
#else
    if (fs::path data = AbsoluteFromEnvironment("XDG_DATA_HOME"); !data.empty())
        return data / kAppFolderName;
    if (fs::path home = AbsoluteFromEnvironment("HOME"); !home.empty())
        return home / ".local" / "share" / kAppFolderName;
    return {};
#endif
}

fs::path UserConfigFolder()
{
#if defined(_WIN32)
    return UserDataFolder();
#else
    if (fs::path config = AbsoluteFromEnvironment("XDG_CONFIG_HOME"); !config.empty())
        return config / kAppFolderName;
    if (fs::path home = AbsoluteFromEnvironment("HOME"); !home.empty())
        return home / ".config" / kAppFolderName;
    return {};
#endif
}

fs::path ExecutablePath()
{
#if defined(_WIN32)
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return fs::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    return fs::path(buffer.data());
#else
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
#endif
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
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace orvane
