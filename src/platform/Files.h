#pragma once

// Writing a file so that a reader never sees half of it: a fresh file created beside
// the target, written in binary, forced to the disk, then put in the target's place.
// Windows' C library knows neither fopen's "x" nor a rename that replaces, and writes
// "\r\n" for "\n" in text mode; these calls behave alike on every system.
//
// Threads: any thread.

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace orvane::platform {

// A new file at `path` opened for binary writing, never one that already exists
// (then null with `error` == EEXIST); not inherited by child processes. Null with
// the errno value in `error` on any failure.
std::FILE* CreateExclusive(const std::filesystem::path& path, int& error);
// Flushes the stream and the system's cache of the file to the disk.
bool FlushToDisk(std::FILE* file);
// Moves `from` to `to`, replacing a file already there in one step.
bool MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);
// Whether this process may make files in `folder` (an existing folder).
bool CanWriteIn(const std::filesystem::path& folder);
// The stream writes bytes as given (no "\r\n" for "\n" on Windows).
void SetBinaryMode(std::FILE* stream);

}  // namespace orvane::platform
