#pragma once

// The folders Orvane keeps its own files in, on this platform.
//
// - Machine-wide data folder: shared by every user of the machine ("/var/lib").
// - Per-user data folder: "$XDG_DATA_HOME/Orvane", or "~/.local/share/Orvane"; the
//   installed model list ("ModelList.xml") lives here and the model list update
//   replaces it.
// - Executable folder: where the running program file lies.
//
// Threads: pure functions apart from reading the environment and the file system;
// callable from any thread.

#include <filesystem>
#include <string>

namespace orvane {

inline constexpr const char* kAppFolderName = "Orvane";
inline constexpr const char* kDumpSubfolder = "Orvane/Dump";

std::filesystem::path MachineDataFolder();
// Empty when neither XDG_DATA_HOME nor HOME gives an absolute path.
std::filesystem::path UserDataFolder();
// Empty when the executable's path cannot be read.
std::filesystem::path ExecutableFolder();
std::string ExecutableFileName();

// Where crash dumps go: "Orvane/Dump" under `machineDataFolder` when it exists or
// can be created with its missing parents; else `executableFolder` when it is a
// writable folder; else "Dump" under `userDataFolder`, created when missing. Empty
// when none of them works.
std::filesystem::path ChooseDumpFolder(const std::filesystem::path& machineDataFolder,
                                       const std::filesystem::path& executableFolder,
                                       const std::filesystem::path& userDataFolder);
// The same for this process's folders.
std::filesystem::path ChooseDumpFolder();

}  // namespace orvane
