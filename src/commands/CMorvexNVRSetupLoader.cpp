/*
 * Loads the NVR remote-setup module from a folder, resolves its five entry points, and creates a
 * setup session and a wizard session at construction. Open hands the setup session, the login and
 * a callback that accepts every event to the module. The destructor deletes whichever sessions
 * exist, then unloads the module. A session value of 0 means none was created.
 */
#include "commands/CMorvexNVRSetupLoader.h"

#include "core/AppFolders.h"

namespace orvane {

// The module reports progress through this; the application has nothing to add.
extern "C" {
// Declared with C linkage because the module calls it through its C entry points; it answers 1 to
// every event, whatever the arguments.
static std::int32_t AcceptEveryEvent(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*, void*)
{
    return 1;
}
}

std::string CMorvexNVRSetupLoader::ModulePath(const std::string& folder)
{
    return JoinPath(folder, SharedLibraryFileName(setup_abi::kNvrModule));
}

CMorvexNVRSetupLoader::CMorvexNVRSetupLoader() : CMorvexNVRSetupLoader(PathToUtf8(ExecutableFolder())) {}

CMorvexNVRSetupLoader::CMorvexNVRSetupLoader(const std::string& folder)
{
    // A module that fails to load leaves every entry point null and both sessions 0, so Open
    // returns false and the destructor only closes the module.
    if (!module_.Open(ModulePath(folder)))
        return;
    create_ = module_.Entry<RstCreateFunction>(setup_abi::kRstCreate);
    delete_ = module_.Entry<RstDeleteFunction>(setup_abi::kRstDelete);
    open_ = module_.Entry<RstOpenFunction>(setup_abi::kRstOpen);
    wizCreate_ = module_.Entry<RstWizCreateFunction>(setup_abi::kRstWizCreate);
    wizDelete_ = module_.Entry<RstWizDeleteFunction>(setup_abi::kRstWizDelete);
    if (create_ != nullptr)
        setupSession_ = create_(setup_abi::kRstMode);
    if (wizCreate_ != nullptr)
        wizardSession_ = wizCreate_(setup_abi::kRstMode);
}

CMorvexNVRSetupLoader::~CMorvexNVRSetupLoader()
{
    if (setupSession_ != 0 && delete_ != nullptr)
        delete_(setupSession_);
    if (wizardSession_ != 0 && wizDelete_ != nullptr)
        wizDelete_(wizardSession_);
    setupSession_ = 0;
    wizardSession_ = 0;
    module_.Close();
}

bool CMorvexNVRSetupLoader::Open(const std::string& address, std::int32_t port, const std::string& user,
                                 const std::string& password)
{
    if (setupSession_ == 0 || open_ == nullptr)
        return false;
    // True only says the call was made; what open_ returns is not read.
    open_(setupSession_, address.c_str(), port, user.c_str(), password.c_str(), &AcceptEveryEvent, 0);
    return true;
}

}  // namespace orvane
