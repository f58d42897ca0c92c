/*
 * POSIX forms of module loading over dlopen, dlsym and dlclose, plus the file names modules and
 * programs take on these systems; each call checks for a null handle before using it.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace orvane::platform {

void* LoadSharedLibrary(const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at a later
    // call; RTLD_LOCAL keeps the module's symbols from resolving those of modules loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        // dlerror may give null; the message then names the path instead.
        error = reason != nullptr ? reason : "cannot load " + path;
        return nullptr;
    }
    error.clear();
    return handle;
}

void FreeSharedLibrary(void* handle)
{
    if (handle != nullptr)
        dlclose(handle);
}

void* FindSymbol(void* handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(handle, name);
}

std::string SharedLibraryFileName(const std::string& name)
{
#if defined(__APPLE__)
    return name + ".dylib";
#else
    return name + ".so";
#endif
}

std::string ProgramFileName(const std::string& name)
{
    return name;
}

std::string JoinPath(const std::string& folder, const std::string& file)
{
    return folder + "/" + file;
}

}  // namespace orvane::platform
