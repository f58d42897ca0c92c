#pragma once

// The device commands of the search library that the user's commands send: address
// changes and maintenance, over the maker's protocol (selector 1) or ONVIF (selector
// 0x10000000). NexaraSearchCommands sends them through the Nexara_* functions; tests
// record them.
//
// Texts are UTF-8. Results are the library's (0 success); the commands send and go
// on whatever they are.
//
// Threads: user-interface thread (the commands block it while a call runs).

#include <cstdint>
#include <string>

namespace orvane {

// The rest of an address change; an empty text: the device keeps its own.
struct NetworkSettings {
    std::string netmask;
    std::string gateway;
};

class ISearchCommands {
public:
    virtual ~ISearchCommands() = default;

    virtual int SetAssignIP(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                            const std::string& newIP) = 0;
    virtual int DeviceAssignIP(std::uint32_t selector, const std::string& serviceURI, const std::string& currentIP,
                               const std::string& newIP, const std::string& user, const std::string& password) = 0;
    // The same with a netmask and a gateway (Nexara_SetAssignNetwork, Nexara_Device_AssignNetwork).
    virtual int SetAssignNetwork(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                                 const std::string& newIP, const NetworkSettings& network) = 0;
    virtual int DeviceAssignNetwork(std::uint32_t selector, const std::string& serviceURI, const std::string& currentIP,
                                    const std::string& newIP, const NetworkSettings& network, const std::string& user,
                                    const std::string& password) = 0;
    virtual int SetMaintenanceCmd(std::uint32_t selector, int code, const std::string& mac,
                                  const std::string& address) = 0;
    virtual int DeviceReboot(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                             const std::string& password) = 0;
    virtual int DeviceReset(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                            const std::string& password) = 0;
    virtual int DeviceFactoryDefault(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                                     const std::string& password) = 0;
};

}  // namespace orvane
