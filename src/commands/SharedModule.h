#pragma once

// A dynamically loaded module (dlopen on POSIX, LoadLibrary on Windows), unloaded
// when the object goes.
//
// Threads: one thread at a time.

#include <string>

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

// "<name>.so", "<name>.dll" or "<name>.dylib".
std::string SharedLibraryFileName(const std::string& name);
// "<name>.exe" on Windows, "<name>" elsewhere.
std::string ProgramFileName(const std::string& name);
// `folder` and `file` joined with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& file);

}  // namespace orvane
