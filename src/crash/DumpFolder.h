#pragma once

// Where crash dumps go.
//
// Threads: reads the file system; callable from any thread (not from the signal
// handler: the dumper chooses its folder when it is installed).

#include <filesystem>

namespace orvane {

inline constexpr const char* kDumpSubfolder = "Orvane/Dump";

// "Orvane/Dump" under `machineDataFolder` when it exists or can be created with its
// missing parents; else `executableFolder` when it is a writable folder; else "Dump"
// under `userDataFolder`, created when missing. Empty when none of them works.
std::filesystem::path ChooseDumpFolder(const std::filesystem::path& machineDataFolder,
                                       const std::filesystem::path& executableFolder,
                                       const std::filesystem::path& userDataFolder);
// The same for this process's folders.
std::filesystem::path ChooseDumpFolder();

}  // namespace orvane
