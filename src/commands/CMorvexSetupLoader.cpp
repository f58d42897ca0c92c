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
    default: return {};
    }
    return JoinPath(folder, SharedLibraryFileName(name));
}

CMorvexSetupLoader::CMorvexSetupLoader(std::int32_t type) : CMorvexSetupLoader(type, PathToUtf8(ExecutableFolder())) {}

CMorvexSetupLoader::CMorvexSetupLoader(std::int32_t type, const std::string& folder) : m_type(type)
{
    const std::string path = ModulePath(type, folder);
    if (path.empty() || !m_module.Open(path))
        return;
    m_create = m_module.Entry<CreateDeviceSetupFunction>(setup_abi::kCreateDeviceSetup);
    m_destroy = m_module.Entry<DestroyDeviceSetupFunction>(setup_abi::kDestroyDeviceSetup);
    m_open = m_module.Entry<OpenDeviceSetupFunction>(setup_abi::kOpenDeviceSetup);
    if (m_create != nullptr)
        m_session = m_create();
}

CMorvexSetupLoader::~CMorvexSetupLoader()
{
    if (m_session != 0 && m_destroy != nullptr)
        m_destroy(m_session);
    m_session = 0;
    m_create = nullptr;
    m_destroy = nullptr;
    m_open = nullptr;
    m_module.Close();
}

bool CMorvexSetupLoader::Open(std::uintptr_t parentWindow, const std::string& address, std::int32_t port1,
                              std::int32_t port2, const std::string& user, const std::string& password,
                              std::int32_t useHttps)
{
    if (m_session == 0 || m_open == nullptr)
        return false;
    m_open(m_session, m_type, parentWindow, address.c_str(), port1, port2, user.c_str(), password.c_str(), useHttps,
           0, 0);
    return true;
}

}  // namespace orvane
