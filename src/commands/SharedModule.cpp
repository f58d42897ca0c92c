#include "commands/SharedModule.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orvane {

SharedModule::~SharedModule()
{
    Close();
}

SharedModule::SharedModule(SharedModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_))
{
}

SharedModule& SharedModule::operator=(SharedModule&& other) noexcept
{
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

#if defined(_WIN32)

namespace {

std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace

bool SharedModule::Open(const std::string& path)
{
    Close();
    // Only the full path is tried: no search of the system folders for a module of
    // the same name.
    handle_ = LoadLibraryExW(Widen(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    error_ = handle_ == nullptr ? "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")" : "";
    return handle_ != nullptr;
}

void SharedModule::Close()
{
    if (handle_ != nullptr)
        FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void* SharedModule::Symbol(const char* name) const
{
    if (handle_ == nullptr || name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

#else

bool SharedModule::Open(const std::string& path)
{
    Close();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = reason != nullptr ? reason : "cannot load " + path;
        return false;
    }
    error_.clear();
    return true;
}

void SharedModule::Close()
{
    if (handle_ != nullptr)
        dlclose(handle_);
    handle_ = nullptr;
}

void* SharedModule::Symbol(const char* name) const
{
    if (handle_ == nullptr || name == nullptr)
        return nullptr;
    return dlsym(handle_, name);
}

#endif

std::string SharedLibraryFileName(const std::string& name)
{
#if defined(_WIN32)
    return name + ".dll";
#elif defined(__APPLE__)
    return name + ".dylib";
#else
    return name + ".so";
#endif
}

std::string ProgramFileName(const std::string& name)
{
#if defined(_WIN32)
    return name + ".exe";
#else
    return name;
#endif
}

std::string JoinPath(const std::string& folder, const std::string& file)
{
#if defined(_WIN32)
    return folder + "\\" + file;
#else
    return folder + "/" + file;
#endif
}

}  // namespace orvane
