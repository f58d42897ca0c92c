/*
 * Owns one loaded module handle. Open replaces any current module, Close releases it, and moves
 * hand the handle over so only one object frees it.
 */
#include "commands/SharedModule.h"

#include <utility>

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
    // Without this check, a self-move would close the module and then take back a null handle.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool SharedModule::Open(const std::string& path)
{
    Close();
    handle_ = platform::LoadSharedLibrary(path, error_);
    return handle_ != nullptr;
}

void SharedModule::Close()
{
    platform::FreeSharedLibrary(handle_);
    handle_ = nullptr;
}

void* SharedModule::Symbol(const char* name) const
{
    return platform::FindSymbol(handle_, name);
}

}  // namespace orvane
