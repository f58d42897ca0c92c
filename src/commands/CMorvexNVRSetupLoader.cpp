#include "commands/CMorvexNVRSetupLoader.h"

#include "core/AppFolders.h"

namespace orvane {

// The module reports progress through this; the application has nothing to add.
extern "C" {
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
    if (!m_module.Open(ModulePath(folder)))
        return;
    m_create = m_module.Entry<RstCreateFunction>(setup_abi::kRstCreate);
    m_delete = m_module.Entry<RstDeleteFunction>(setup_abi::kRstDelete);
    m_open = m_module.Entry<RstOpenFunction>(setup_abi::kRstOpen);
    m_wizCreate = m_module.Entry<RstWizCreateFunction>(setup_abi::kRstWizCreate);
    m_wizDelete = m_module.Entry<RstWizDeleteFunction>(setup_abi::kRstWizDelete);
    if (m_create != nullptr)
        m_setupSession = m_create(setup_abi::kRstMode);
    if (m_wizCreate != nullptr)
        m_wizardSession = m_wizCreate(setup_abi::kRstMode);
}

CMorvexNVRSetupLoader::~CMorvexNVRSetupLoader()
{
    if (m_setupSession != 0 && m_delete != nullptr)
        m_delete(m_setupSession);
    if (m_wizardSession != 0 && m_wizDelete != nullptr)
        m_wizDelete(m_wizardSession);
    m_setupSession = 0;
    m_wizardSession = 0;
    m_module.Close();
}

bool CMorvexNVRSetupLoader::Open(const std::string& address, std::int32_t port, const std::string& user,
                                 const std::string& password)
{
    if (m_setupSession == 0 || m_open == nullptr)
        return false;
    m_open(m_setupSession, address.c_str(), port, user.c_str(), password.c_str(), &AcceptEveryEvent, 0);
    return true;
}

}  // namespace orvane
