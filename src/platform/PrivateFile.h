#pragma once

// Whether a file that holds passwords is the owner's alone: its mode bits on POSIX
// (no group or other permission), its access list on Windows (no one but the
// owner, the system and the administrators allowed in).
//
// Threads: any thread.

#include <filesystem>
#include <string>

namespace orvane::platform {

enum class FileAccess { OwnerOnly, OthersToo, Missing, NotAFile };

FileAccess WhoMayOpen(const std::filesystem::path& path);
// The command that leaves the file `name` to its owner alone, as the user types it.
std::string OwnerOnlyCommand(const std::string& name);

}  // namespace orvane::platform
