#pragma once

// Loading a shared module by its full path (dlopen on POSIX, LoadLibraryW on
// Windows) and finding its exported symbols; the names such files and programs take.
//
// Threads: any thread.

#include <string>

namespace orvane::platform {

// The module's handle, every symbol resolved now; null with `error` saying why.
// Only the path given is tried: no system folder is searched for a module of that name.
void* LoadSharedLibrary(const std::string& path, std::string& error);
void FreeSharedLibrary(void* handle);
// The address of an exported symbol, or null.
void* FindSymbol(void* handle, const char* name);

// "<name>.so", "<name>.dll" or "<name>.dylib".
std::string SharedLibraryFileName(const std::string& name);
// "<name>.exe" on Windows, "<name>" elsewhere.
std::string ProgramFileName(const std::string& name);
// `folder` and `file` joined with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& file);

}  // namespace orvane::platform
