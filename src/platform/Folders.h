#pragma once

// The folders the system gives programs for their files; the application's own
// folder name is added by the caller (core/AppFolders.h):
// - machine-wide data: "/var/lib", "%ProgramData%";
// - the user's data: "$XDG_DATA_HOME" or "~/.local/share", "%APPDATA%";
// - the user's settings: "$XDG_CONFIG_HOME" or "~/.config", "%APPDATA%".
// Each is empty when the environment names no absolute folder for it.
//
// Threads: reads the environment; callable from any thread.

#include <filesystem>

namespace orvane::platform {

std::filesystem::path MachineDataBase();
std::filesystem::path UserDataBase();
std::filesystem::path UserConfigBase();
// The running program's file; empty when the system does not say.
std::filesystem::path ExecutablePath();

}  // namespace orvane::platform
