#pragma once

// The folders Orvane keeps its own files in, on this platform.
//
// - Machine-wide data folder: shared by every user of the machine ("/var/lib",
//   "%ProgramData%" on Windows).
// - Per-user data folder: "$XDG_DATA_HOME/Orvane", or "~/.local/share/Orvane"
//   ("%APPDATA%\Orvane" on Windows). It is the application's working folder: the
//   window-position file "config" and the installed model list "ModelList.xml" live
//   here, and the model list update replaces that list.
// - Per-user configuration folder: "$XDG_CONFIG_HOME/Orvane", or "~/.config/Orvane"
//   ("%APPDATA%\Orvane" on Windows). The settings file "settings.conf" lives here; it
//   never holds a password.
// - Executable folder: where the running program file lies; the setup modules and
//   the emergency upgrade program are installed beside it.
//
// Threads: pure functions apart from reading the environment and the file system;
// callable from any thread.

#include <filesystem>
#include <string>

namespace orvane {

inline constexpr const char* kAppFolderName = "Orvane";

// Empty when the platform names none.
std::filesystem::path MachineDataFolder();
// Empty when the environment gives no absolute folder to put it under.
std::filesystem::path UserDataFolder();
// Empty when the environment gives no absolute folder to put it under.
std::filesystem::path UserConfigFolder();
// Empty when the executable's path cannot be read.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutableFolder();
std::string ExecutableFileName();

// A path as UTF-8 text, the form every text in the core takes.
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace orvane
