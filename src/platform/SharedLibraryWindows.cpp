/*
 * Windows forms of module loading over LoadLibraryExW, GetProcAddress and FreeLibrary. The UTF-8
 * path is widened first, so names outside the ANSI code page load too; the file-name helpers give
 * the .dll and .exe forms and backslash joins.
 */
#include "platform/SharedLibrary.h"

#include <windows.h>

#include "platform/Text.h"

namespace orvane::platform {

void* LoadSharedLibrary(const std::string& path, std::string& error)
{
    // The module's own folder is searched for what it needs, not the program's.
    HMODULE handle = LoadLibraryExW(WideFromUtf8(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // GetLastError is read in the same expression, before any other call can change it; success
    // leaves `error` empty.
    error = handle == nullptr ? "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")" : "";
    return reinterpret_cast<void*>(handle);
}

void FreeSharedLibrary(void* handle)
{
    if (handle != nullptr)
        FreeLibrary(static_cast<HMODULE>(handle));
}

void* FindSymbol(void* handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    // The FARPROC is cast to void* to match the POSIX signature.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

std::string SharedLibraryFileName(const std::string& name)
{
    return name + ".dll";
}

std::string ProgramFileName(const std::string& name)
{
    return name + ".exe";
}

std::string JoinPath(const std::string& folder, const std::string& file)
{
    return folder + "\\" + file;
}

}  // namespace orvane::platform
