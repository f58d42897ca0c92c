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
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error))
{
}

SharedModule& SharedModule::operator=(SharedModule&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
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
    m_handle = LoadLibraryExW(Widen(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    m_error = m_handle == nullptr ? "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")" : "";
    return m_handle != nullptr;
}

void SharedModule::Close()
{
    if (m_handle != nullptr)
        FreeLibrary(static_cast<HMODULE>(m_handle));
    m_handle = nullptr;
}

void* SharedModule::Symbol(const char* name) const
{
    if (m_handle == nullptr || name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

#else

bool SharedModule::Open(const std::string& path)
{
    Close();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* reason = dlerror();
        m_error = reason != nullptr ? reason : "cannot load " + path;
        return false;
    }
    m_error.clear();
    return true;
}

void SharedModule::Close()
{
    if (m_handle != nullptr)
        dlclose(m_handle);
    m_handle = nullptr;
}

void* SharedModule::Symbol(const char* name) const
{
    if (m_handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(m_handle, name);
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
