/*
 * A C-style interface over SearchLibrary instances held in one process-wide registry, keyed by
 * numbered handles. Each entry point looks up its handle, checks its arguments and forwards to the
 * library. The ONVIF commands instead open a COnvifManage session per call and use the handle only
 * as a gate. Every function is noexcept, so exceptions turn into kNexaraNetworkError or 0. Lookups
 * hand out shared_ptr copies, so a call already in progress keeps its library alive after
 * Nexara_Destroy removes it.
 */
#include "search/Nexara.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "onvif/COnvifManage.h"
#include "search/DiscoveryTargets.h"
#include "search/SearchLibrary.h"
#include "search/SearchMessages.h"

namespace orvane {
namespace {

// Handles are numbers, never reused, looked up under one lock, so a stale or made-up
// handle is refused instead of followed.
struct Registry {
    std::mutex lock;
    std::map<SearchHandle, std::shared_ptr<SearchLibrary>> libraries;
    // Starts at 1, so 0 stays free to signal a failed Nexara_Initialize.
    SearchHandle next = 1;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

std::shared_ptr<SearchLibrary> Find(SearchHandle handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    auto found = registry.libraries.find(handle);
    // The copy keeps the library alive after the lock is released, even if Nexara_Destroy erases
    // the entry meanwhile.
    return found == registry.libraries.end() ? nullptr : found->second;
}

// Each exchange of an ONVIF command may take this long.
constexpr int kOnvifTimeoutSeconds = 10;

template <class Action>
int WithOnvifDevice(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* user,
                    const char* password, Action action) noexcept
{
    // The handle must exist, though the ONVIF session itself does not use the library.
    if (!Find(handle) || selector != kSearchProtocolOnvif || !serviceURI || !user || !password)
        return kNexaraBadArgument;
    try {
        COnvifManage client(kOnvifTimeoutSeconds);
        // A non-zero result from Open is passed back unchanged, so callers see COnvifManage's own
        // code (10 for refused credentials, say).
        if (const int result = client.Open(serviceURI, user, password, nullptr, 8080, nullptr, nullptr); result != 0)
            return result;
        return action(client);
    } catch (...) {
        return kNexaraNetworkError;
    }
}

// The prefix length the interface has for `address`, or 24 when it does not say.
int PrefixLengthOf(const OnvifNetworkInterface& entry, const std::string& address)
{
    // Order of preference: the manual entry holding `address`, then the DHCP prefix, then the
    // first manual entry, and 24 when none gives a positive length.
    if (entry.IPv4) {
        for (const OnvifPrefixedAddress& manual : entry.IPv4->Manual)
            if (manual.Address == address && manual.PrefixLength > 0)
                return manual.PrefixLength;
        if (entry.IPv4->FromDHCP && entry.IPv4->FromDHCP->PrefixLength > 0)
            return entry.IPv4->FromDHCP->PrefixLength;
        if (!entry.IPv4->Manual.empty() && entry.IPv4->Manual.front().PrefixLength > 0)
            return entry.IPv4->Manual.front().PrefixLength;
    }
    return 24;
}

}  // namespace

SearchHandle Nexara_Initialize() noexcept
{
    try {
        // The library is built before the lock is taken, so a failed construction returns 0
        // without touching the registry.
        auto library = std::make_shared<SearchLibrary>();
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.lock);
        // Handles only ever increase and are never reused.
        const SearchHandle handle = registry.next++;
        registry.libraries.emplace(handle, std::move(library));
        return handle;
    } catch (...) {
        return 0;
    }
}

int Nexara_Destroy(SearchHandle handle) noexcept
{
    std::shared_ptr<SearchLibrary> library;
    {
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.lock);
        auto found = registry.libraries.find(handle);
        if (found == registry.libraries.end())
            return kNexaraBadArgument;
        // The entry leaves the registry under the lock, so later lookups fail at once. Stop runs
        // after the lock is released, because it waits for callback threads and would otherwise
        // hold up every other handle.
        library = std::move(found->second);
        registry.libraries.erase(found);
    }
    library->Stop();
    return kNexaraOk;
}

int Nexara_SetReach(SearchHandle handle, const char* targets, int unicastRate) noexcept
{
    const auto library = Find(handle);
    if (!library)
        return kNexaraBadArgument;
    try {
        // A null target list becomes empty text, meaning search by broadcast and multicast.
        return library->SetReach(SearchReach{targets ? targets : "", unicastRate});
    } catch (...) {
        return kNexaraNetworkError;
    }
}

int Nexara_Start(SearchHandle handle, std::uint32_t selector, SearchReplyCallback callback, int timeoutMs,
                 void* context) noexcept
{
    const auto library = Find(handle);
    if (!library)
        return kNexaraBadArgument;
    try {
        return library->Start(selector, callback, timeoutMs, context);
    } catch (...) {
        return kNexaraNetworkError;
    }
}

int Nexara_Stop(SearchHandle handle) noexcept
{
    const auto library = Find(handle);
    return library ? library->Stop() : kNexaraBadArgument;
}

int Nexara_SetAssignIP(SearchHandle handle, std::uint32_t selector, const char* mac, const char* currentIP,
                       const char* newIP) noexcept
{
    const auto library = Find(handle);
    if (!library || selector != kSearchProtocolMaker || !mac || !*mac || !currentIP || !newIP)
        return kNexaraBadArgument;
    std::uint32_t address = 0;
    // `newIP` must be dotted IPv4 before anything is sent; `currentIP` is passed on without
    // parsing.
    if (!ParseIpv4Address(newIP, address))
        return kNexaraBadArgument;
    try {
        return library->AssignIp(mac, currentIP, newIP);
    } catch (...) {
        return kNexaraNetworkError;
    }
}

int Nexara_SetAssignNetwork(SearchHandle handle, std::uint32_t selector, const char* mac, const char* currentIP,
                            const char* newIP, const char* netmask, const char* gateway, int dhcp) noexcept
{
    const auto library = Find(handle);
    if (!library || selector != kSearchProtocolMaker || !mac || !*mac || !currentIP || !newIP)
        return kNexaraBadArgument;
    std::uint32_t address = 0;
    if (!ParseIpv4Address(newIP, address))
        return kNexaraBadArgument;
    try {
        AssignNetwork network;
        network.netmask = netmask ? netmask : "";
        network.gateway = gateway ? gateway : "";
        network.dhcp = dhcp != 0;
        std::uint32_t mask = 0;
        if (!network.netmask.empty() &&
            (!ParseIpv4Address(network.netmask, mask) || mask == 0 || (~mask & (~mask + 1)) != 0))
            return kNexaraBadArgument;  // not a run of ones followed by zeros
        std::uint32_t router = 0;
        if (!network.gateway.empty() && !ParseIpv4Address(network.gateway, router))
            return kNexaraBadArgument;
        return library->AssignIp(mac, currentIP, newIP, network);
    } catch (...) {
        return kNexaraNetworkError;
    }
}

int Nexara_Device_AssignIP(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* currentIP,
                           const char* newIP, const char* user, const char* password) noexcept
{
    // No netmask or gateway, so the device keeps its gateway and its interface's current prefix
    // length.
    return Nexara_Device_AssignNetwork(handle, selector, serviceURI, currentIP, newIP, nullptr, nullptr, user,
                                       password);
}

int Nexara_Device_AssignNetwork(SearchHandle handle, std::uint32_t selector, const char* serviceURI,
                                const char* currentIP, const char* newIP, const char* netmask, const char* gateway,
                                const char* user, const char* password) noexcept
{
    // Everything here is checked before any connection is made; the handle, selector, service
    // address and credentials are checked by WithOnvifDevice.
    if (!currentIP || !newIP)
        return kNexaraBadArgument;
    std::uint32_t address = 0;
    if (!ParseIpv4Address(newIP, address))
        return kNexaraBadArgument;
    int prefixLength = 0;
    if (netmask && *netmask) {
        std::uint32_t mask = 0;
        if (!ParseIpv4Address(netmask, mask) || mask == 0 || (~mask & (~mask + 1)) != 0)
            return kNexaraBadArgument;
        while (prefixLength < 32 && (mask & (0x80000000u >> prefixLength)) != 0)
            ++prefixLength;
    }
    std::uint32_t router = 0;
    const std::string wantedGateway = gateway ? gateway : "";
    if (!wantedGateway.empty() && !ParseIpv4Address(wantedGateway, router))
        return kNexaraBadArgument;
    const std::string current = currentIP;
    const std::string wanted = newIP;
    return WithOnvifDevice(handle, selector, serviceURI, user, password, [&](COnvifManage& client) {
        const OnvifNetworkInterfacesResponse* response = nullptr;
        if (const int result = client.GetNetworkInterfaces(response); result != 0)
            return result;
        if (!response || response->NetworkInterfaces.empty())
            return kNexaraRefused;
        // The interface that holds `currentIP` is preferred, otherwise the first one the device
        // lists.
        const OnvifNetworkInterface* entry = response->FindByIPv4(current);
        if (!entry)
            entry = &response->NetworkInterfaces.front();
        const std::string token = entry->token;
        // A given netmask sets the prefix; without one, the interface keeps the prefix length it
        // has now.
        const int prefix = prefixLength > 0 ? prefixLength : PrefixLengthOf(*entry, current);
        // The gateway first: once the address changes, this session no longer reaches
        // the device.
        if (!wantedGateway.empty())
            if (const int result = client.SetNetworkDefaultGateway(wantedGateway); result != 0)
                return result;
        return client.SetNetworkInterfaces(token, wanted, prefix);
    });
}

int Nexara_SetMaintenanceCmd(SearchHandle handle, std::uint32_t selector, int code, const char* mac,
                             const char* ip) noexcept
{
    const auto library = Find(handle);
    if (!library || selector != kSearchProtocolMaker || !mac || !*mac || !ip)
        return kNexaraBadArgument;
    try {
        // The code goes to the library as given; only the handle, selector, mac and ip are checked
        // here.
        return library->Maintenance(code, mac, ip);
    } catch (...) {
        return kNexaraNetworkError;
    }
}

int Nexara_Device_Reboot(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* user,
                         const char* password) noexcept
{
    return WithOnvifDevice(handle, selector, serviceURI, user, password,
                           [](COnvifManage& client) { return client.SystemReboot(); });
}

int Nexara_Device_Reset(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* user,
                        const char* password) noexcept
{
    return WithOnvifDevice(handle, selector, serviceURI, user, password, [](COnvifManage& client) {
        // Soft here, Hard in Nexara_Device_FactoryDefault, is the only difference between the two
        // calls.
        return client.SetSystemFactoryDefault(COnvifManage::FactoryDefault::Soft);
    });
}

int Nexara_Device_FactoryDefault(SearchHandle handle, std::uint32_t selector, const char* serviceURI, const char* user,
                                 const char* password) noexcept
{
    return WithOnvifDevice(handle, selector, serviceURI, user, password, [](COnvifManage& client) {
        return client.SetSystemFactoryDefault(COnvifManage::FactoryDefault::Hard);
    });
}

}  // namespace orvane
