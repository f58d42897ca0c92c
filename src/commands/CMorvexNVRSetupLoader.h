#pragma once

// The NVR family's remote-setup module, loaded for one request and released right
// after it: a setup session and a wizard session while it lives.
//
// Threads: user-interface thread only; Open blocks while the module's own setup
// window is open.

#include <cstdint>
#include <string>

#include "commands/SetupModuleAbi.h"
#include "commands/SharedModule.h"

namespace orvane {

class CMorvexNVRSetupLoader {
public:
    // Loads the module from the executable's folder.
    CMorvexNVRSetupLoader();
    explicit CMorvexNVRSetupLoader(const std::string& folder);
    // Deletes both sessions, then unloads the module.
    virtual ~CMorvexNVRSetupLoader();
    CMorvexNVRSetupLoader(const CMorvexNVRSetupLoader&) = delete;
    CMorvexNVRSetupLoader& operator=(const CMorvexNVRSetupLoader&) = delete;

    // "RST_Open" with the setup session; false (nothing called) without a setup
    // session or the entry point.
    bool Open(const std::string& address, std::int32_t port, const std::string& user, const std::string& password);

    std::int32_t SetupSession() const { return setupSession_; }
    std::int32_t WizardSession() const { return wizardSession_; }
    bool IsLoaded() const { return module_.IsOpen(); }
    static std::string ModulePath(const std::string& folder);

private:
    SharedModule module_;
    std::int32_t setupSession_ = 0;
    std::int32_t wizardSession_ = 0;
    RstCreateFunction create_ = nullptr;
    RstDeleteFunction delete_ = nullptr;
    RstOpenFunction open_ = nullptr;
    RstWizCreateFunction wizCreate_ = nullptr;
    RstWizDeleteFunction wizDelete_ = nullptr;
};

}  // namespace orvane
