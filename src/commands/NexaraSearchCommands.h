/*
 * Declares the ISearchCommands implementation that reaches the search library through a handle the
 * finder opened. Callers such as the maintenance runners take an ISearchCommands&, so they never
 * call the library's C functions themselves.
 */
#pragma once

// The device commands sent through the search library handle the finder opened
// (lent, not owned: the finder destroys it).

#include "commands/ISearchCommands.h"
#include "search/Nexara.h"

namespace orvane {

class NexaraSearchCommands final : public ISearchCommands {
public:
    // explicit, so a bare handle is never turned into a command object by an implicit conversion.
    explicit NexaraSearchCommands(SearchHandle handle) : handle_(handle) {}

    int SetAssignIP(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                    const std::string& newIP) override;
    int DeviceAssignIP(std::uint32_t selector, const std::string& serviceURI, const std::string& currentIP,
                       const std::string& newIP, const std::string& user, const std::string& password) override;
    int SetAssignNetwork(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                         const std::string& newIP, const NetworkSettings& network) override;
    int DeviceAssignNetwork(std::uint32_t selector, const std::string& serviceURI, const std::string& currentIP,
                            const std::string& newIP, const NetworkSettings& network, const std::string& user,
                            const std::string& password) override;
    int SetMaintenanceCmd(std::uint32_t selector, int code, const std::string& mac,
                          const std::string& address) override;
    int DeviceReboot(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                     const std::string& password) override;
    int DeviceReset(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                    const std::string& password) override;
    int DeviceFactoryDefault(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                             const std::string& password) override;

    // Returns the handle exactly as it was given; no method of this class closes or replaces it.
    SearchHandle Handle() const { return handle_; }

private:
    // Set once in the constructor, it is the first argument of every library call made here.
    SearchHandle handle_;
};

}  // namespace orvane
