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

    std::int32_t SetupSession() const { return m_setupSession; }
    std::int32_t WizardSession() const { return m_wizardSession; }
    bool IsLoaded() const { return m_module.IsOpen(); }
    static std::string ModulePath(const std::string& folder);

private:
    SharedModule m_module;
    std::int32_t m_setupSession = 0;
    std::int32_t m_wizardSession = 0;
    RstCreateFunction m_create = nullptr;
    RstDeleteFunction m_delete = nullptr;
    RstOpenFunction m_open = nullptr;
    RstWizCreateFunction m_wizCreate = nullptr;
    RstWizDeleteFunction m_wizDelete = nullptr;
};

}  // namespace orvane
