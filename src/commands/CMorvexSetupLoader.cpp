/*
 * Maps a family type to its setup module's file, loads it, resolves the create, destroy and open
 * entry points and creates one session at construction. Open passes that session and the loader's
 * type to the module, and the destructor destroys the session before unloading the module.
 */
#include "commands/CMorvexSetupLoader.h"

#include "core/AppFolders.h"

namespace orvane {

std::string CMorvexSetupLoader::ModulePath(std::int32_t type, const std::string& folder)
{
    const char* name = nullptr;
    switch (type) {
    case setup_abi::kTorModelType: name = setup_abi::kTorModelModule; break;
    case setup_abi::kVekModelType: name = setup_abi::kVekModelModule; break;
    case setup_abi::kLunModelType: name = setup_abi::kLunModelModule; break;
    case setup_abi::kOnvifType: name = setup_abi::kOnvifModule; break;
    // An unknown type gives an empty path, which tells the constructor not to load anything.
    default: return {};
    }
    return JoinPath(folder, SharedLibraryFileName(name));
}

CMorvexSetupLoader::CMorvexSetupLoader(std::int32_t type) : CMorvexSetupLoader(type, PathToUtf8(ExecutableFolder())) {}

CMorvexSetupLoader::CMorvexSetupLoader(std::int32_t type, const std::string& folder) : type_(type)
{
    const std::string path = ModulePath(type, folder);
    // Any failure here leaves the session 0, so Open returns false without calling the module.
    if (path.empty() || !module_.Open(path))
        return;
    create_ = module_.Entry<CreateDeviceSetupFunction>(setup_abi::kCreateDeviceSetup);
    destroy_ = module_.Entry<DestroyDeviceSetupFunction>(setup_abi::kDestroyDeviceSetup);
    open_ = module_.Entry<OpenDeviceSetupFunction>(setup_abi::kOpenDeviceSetup);
    if (create_ != nullptr)
        session_ = create_();
}

CMorvexSetupLoader::~CMorvexSetupLoader()
{
    if (session_ != 0 && destroy_ != nullptr)
        destroy_(session_);
    session_ = 0;
    // Cleared before Close, as they point into the module being unloaded.
    create_ = nullptr;
    destroy_ = nullptr;
    open_ = nullptr;
    module_.Close();
}

bool CMorvexSetupLoader::Open(std::uintptr_t parentWindow, const std::string& address, std::int32_t port1,
                              std::int32_t port2, const std::string& user, const std::string& password,
                              std::int32_t useHttps)
{
    if (session_ == 0 || open_ == nullptr)
        return false;
    open_(session_, type_, parentWindow, address.c_str(), port1, port2, user.c_str(), password.c_str(), useHttps, 0, 0);
    return true;
}

}  // namespace orvane
