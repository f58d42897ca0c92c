#pragma once

// A dynamically loaded module (dlopen on POSIX, LoadLibrary on Windows), unloaded
// when the object goes.
//
// Threads: one thread at a time.

#include <string>

#include "platform/SharedLibrary.h"

namespace orvane {

class SharedModule {
public:
    SharedModule() = default;
    ~SharedModule();
    SharedModule(const SharedModule&) = delete;
    SharedModule& operator=(const SharedModule&) = delete;
    SharedModule(SharedModule&& other) noexcept;
    SharedModule& operator=(SharedModule&& other) noexcept;

    // Loads the module at `path`, resolving all its symbols now; false when it is
    // missing or cannot be loaded (Error() says why).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The address of an exported symbol, or null.
    void* Symbol(const char* name) const;
    template <class Function>
    Function Entry(const char* name) const
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

using platform::JoinPath;
using platform::ProgramFileName;
using platform::SharedLibraryFileName;

}  // namespace orvane
