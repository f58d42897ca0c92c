#pragma once

// The blocking services of the device commands (search-library commands and the
// web requests of address assignment), each call run through a BackgroundCall so
// that a command over many devices keeps the order and effects of its calls but
// never freezes the window.
//
// Threads: user-interface thread only; the wrapped calls run on a worker.

#include <memory>

#include "commands/DeviceWebClient.h"
#include "commands/ISearchCommands.h"
#include "ui/BackgroundCall.h"

namespace orvane {

// One command's worth of waiting: the progress dialog lives as long as this scope.
class ResponsiveCommandScope {
public:
    explicit ResponsiveCommandScope(QWidget* parent);
    ~ResponsiveCommandScope();
    BackgroundCall& Runner() { return runner_; }
    // The scope of the command running now, or null.
    static ResponsiveCommandScope* Current();

private:
    BackgroundCall runner_;
    ResponsiveCommandScope* outer_;
};

class ResponsiveSearchCommands final : public ISearchCommands {
public:
    // `inner` is not owned.
    explicit ResponsiveSearchCommands(ISearchCommands& inner) : inner_(inner) {}

    int SetAssignIP(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                    const std::string& newIP) override;
    int DeviceAssignIP(std::uint32_t selector, const std::string& serviceURI, const std::string& currentIP,
                       const std::string& newIP, const std::string& user, const std::string& password) override;
    int SetMaintenanceCmd(std::uint32_t selector, int code, const std::string& mac,
                          const std::string& address) override;
    int DeviceReboot(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                     const std::string& password) override;
    int DeviceReset(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                    const std::string& password) override;
    int DeviceFactoryDefault(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                             const std::string& password) override;

private:
    ISearchCommands& inner_;
};

class ResponsiveWebClient final : public IDeviceWebClient {
public:
    bool Post(const std::string& host, std::uint16_t port, bool useTls, const std::string& path,
              const std::string& body, const std::string& user, const std::string& password,
              std::uint32_t timeoutMs) override;

private:
    HttpDeviceWebClient inner_;
};

}  // namespace orvane
