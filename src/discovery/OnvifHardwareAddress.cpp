/*
 * Asks a device's ONVIF service for the hardware address of its first network interface, using a
 * client made for each call. Ask lists its client in running_ under the lock so that AbortAll can
 * close it. AbortAll sets aborted_ and closes every listed client, and Resume clears aborted_
 * again.
 */
#include "discovery/OnvifHardwareAddress.h"

#include "core/DeviceCommonInfo.h"
#include "onvif/COnvifManage.h"

namespace orvane {

HardwareAddressAnswer OnvifHardwareAddress::Ask(const DeviceCommonInfo& record, bool passwordInClear)
{
    COnvifManage client(kTimeoutSeconds);
    client.SetPasswordTextAllowed(passwordInClear);
    {
        std::lock_guard guard(lock_);
        // This check uses the same lock as AbortAll, so each client is either turned away here or
        // listed and closed by AbortAll.
        if (aborted_)
            return {};
        running_.insert(&client);
    }
    HardwareAddressAnswer answer;
    int result =
        client.Open(record.ServiceURIForActiveIP(), record.UserName, record.Password, nullptr, 8080, nullptr, nullptr);
    if (result == 0) {
        const OnvifNetworkInterfacesResponse* response = nullptr;
        result = client.GetNetworkInterfaces(response);
        if (result == 0 && response && !response->NetworkInterfaces.empty() && response->NetworkInterfaces.front().Info)
            answer.address = response->NetworkInterfaces.front().Info->HwAddress;
    }
    // Protocol-level errors still count as an answer from an ONVIF service; any other failure code
    // leaves answered false.
    answer.refused = result == ToInt(OnvifResult::NotAuthorized);
    answer.answered = result == 0 || answer.refused || result == ToInt(OnvifResult::HttpError) ||
                      result == ToInt(OnvifResult::MalformedReply) || result == ToInt(OnvifResult::Fault) ||
                      result == ToInt(OnvifResult::NotSupported);
    std::lock_guard guard(lock_);
    // The client is removed from the list before it is destroyed at return, so AbortAll never
    // closes a destroyed client.
    running_.erase(&client);
    return answer;
}

void OnvifHardwareAddress::AbortAll()
{
    // Close is final for the client and safe against a call in progress; the lock keeps
    // every listed client alive until it is closed.
    std::lock_guard guard(lock_);
    aborted_ = true;
    for (COnvifManage* client : running_)
        client->Close();
}

void OnvifHardwareAddress::Resume()
{
    std::lock_guard guard(lock_);
    aborted_ = false;
}

}  // namespace orvane
