#pragma once

// One camera-family remote-setup module (or the one for other makers' ONVIF
// devices), loaded once, with one session kept open for the life of the loader.
//
// A module that is missing, that lacks "CreateDeviceSetup" or whose session comes
// back 0 leaves an inert loader: Open does nothing.
//
// Threads: user-interface thread only; Open blocks while the module's own setup
// window is open.

#include <cstdint>
#include <string>

#include "commands/SetupModuleAbi.h"
#include "commands/SharedModule.h"

namespace orvane {

class CMorvexSetupLoader {
public:
    // Loads the module of `type` (1, 2, 3 or 100) from the executable's folder.
    explicit CMorvexSetupLoader(std::int32_t type);
    // The same from `folder`.
    CMorvexSetupLoader(std::int32_t type, const std::string& folder);
    // Destroys the session, then unloads the module.
    virtual ~CMorvexSetupLoader();
    CMorvexSetupLoader(const CMorvexSetupLoader&) = delete;
    CMorvexSetupLoader& operator=(const CMorvexSetupLoader&) = delete;

    // "OpenDeviceSetupW" with the loader's session and type; false (nothing called)
    // while the loader is inert or the module lacks the entry point.
    bool Open(std::uintptr_t parentWindow, const std::string& address, std::int32_t port1, std::int32_t port2,
              const std::string& user, const std::string& password, std::int32_t useHttps);

    std::int32_t Type() const { return type_; }
    std::int32_t Session() const { return session_; }
    bool IsLoaded() const { return module_.IsOpen(); }
    // The module's file for `type` in `folder`; empty for an unknown type.
    static std::string ModulePath(std::int32_t type, const std::string& folder);

private:
    std::int32_t type_;
    SharedModule module_;
    std::int32_t session_ = 0;
    CreateDeviceSetupFunction create_ = nullptr;
    DestroyDeviceSetupFunction destroy_ = nullptr;
    OpenDeviceSetupFunction open_ = nullptr;
};

}  // namespace orvane
