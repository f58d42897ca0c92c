/*
 * Forwards each ISearchCommands call to the search library's matching C function on the handle
 * given at construction. Every string argument goes in as a C string, and the library's int result
 * comes back unchanged.
 */
#include "commands/NexaraSearchCommands.h"

namespace orvane {

int NexaraSearchCommands::SetAssignIP(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                                      const std::string& newIP)
{
    // The pointers from c_str() stay valid only while this call runs, because they point into the
    // caller's strings.
    return Nexara_SetAssignIP(handle_, selector, mac.c_str(), currentIP.c_str(), newIP.c_str());
}

int NexaraSearchCommands::DeviceAssignIP(std::uint32_t selector, const std::string& serviceURI,
                                         const std::string& currentIP, const std::string& newIP,
                                         const std::string& user, const std::string& password)
{
    // The ONVIF variant takes the device's service address and login instead of its MAC. Every
    // text argument is a plain char pointer, so the argument order must match the library's
    // declaration: a swapped pair would still compile.
    return Nexara_Device_AssignIP(handle_, selector, serviceURI.c_str(), currentIP.c_str(), newIP.c_str(), user.c_str(),
                                  password.c_str());
}

int NexaraSearchCommands::SetAssignNetwork(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                                           const std::string& newIP, const NetworkSettings& network)
{
    // Of the network settings, only the netmask and gateway are passed, followed by a fixed final
    // 0.
    return Nexara_SetAssignNetwork(handle_, selector, mac.c_str(), currentIP.c_str(), newIP.c_str(),
                                   network.netmask.c_str(), network.gateway.c_str(), 0);
}

int NexaraSearchCommands::DeviceAssignNetwork(std::uint32_t selector, const std::string& serviceURI,
                                              const std::string& currentIP, const std::string& newIP,
                                              const NetworkSettings& network, const std::string& user,
                                              const std::string& password)
{
    return Nexara_Device_AssignNetwork(handle_, selector, serviceURI.c_str(), currentIP.c_str(), newIP.c_str(),
                                       network.netmask.c_str(), network.gateway.c_str(), user.c_str(),
                                       password.c_str());
}

int NexaraSearchCommands::SetMaintenanceCmd(std::uint32_t selector, int code, const std::string& mac,
                                            const std::string& address)
{
    // The maintenance code is passed exactly as the caller gives it, for example the code field of
    // a MaintenanceCommandInfo; this method never picks it.
    return Nexara_SetMaintenanceCmd(handle_, selector, code, mac.c_str(), address.c_str());
}

int NexaraSearchCommands::DeviceReboot(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                                       const std::string& password)
{
    // The three ONVIF maintenance calls differ only in the library function they reach, and each
    // one sends the device's login with the request.
    return Nexara_Device_Reboot(handle_, selector, serviceURI.c_str(), user.c_str(), password.c_str());
}

int NexaraSearchCommands::DeviceReset(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                                      const std::string& password)
{
    return Nexara_Device_Reset(handle_, selector, serviceURI.c_str(), user.c_str(), password.c_str());
}

int NexaraSearchCommands::DeviceFactoryDefault(std::uint32_t selector, const std::string& serviceURI,
                                               const std::string& user, const std::string& password)
{
    return Nexara_Device_FactoryDefault(handle_, selector, serviceURI.c_str(), user.c_str(), password.c_str());
}

}  // namespace orvane
