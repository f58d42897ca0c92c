#include "discovery/OnvifHardwareAddress.h"

#include "core/DeviceCommonInfo.h"
#include "onvif/COnvifManage.h"

namespace orvane {

std::optional<std::string> OnvifHardwareAddress::Ask(const DeviceCommonInfo& record)
{
    COnvifManage client(kTimeoutSeconds);
    {
        std::lock_guard guard(m_lock);
        if (m_aborted)
            return std::nullopt;
        m_running.insert(&client);
    }
    std::optional<std::string> result;
    if (client.Open(record.ServiceURIForActiveIP(), record.UserName, record.Password, nullptr, 8080, nullptr,
                    nullptr) == 0) {
        const OnvifNetworkInterfacesResponse* response = nullptr;
        if (client.GetNetworkInterfaces(response) == 0 && response && !response->NetworkInterfaces.empty() &&
            response->NetworkInterfaces.front().Info)
            result = response->NetworkInterfaces.front().Info->HwAddress;
    }
    std::lock_guard guard(m_lock);
    m_running.erase(&client);
    return result;
}

void OnvifHardwareAddress::AbortAll()
{
    // Close is final for the client and safe against a call in progress; the lock keeps
    // every listed client alive until it is closed.
    std::lock_guard guard(m_lock);
    m_aborted = true;
    for (COnvifManage* client : m_running)
        client->Close();
}

void OnvifHardwareAddress::Resume()
{
    std::lock_guard guard(m_lock);
    m_aborted = false;
}

}  // namespace orvane
