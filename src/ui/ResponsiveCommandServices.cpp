/*
 * Runs each blocking device-command call through the runner of the innermost open
 * ResponsiveCommandScope, or directly when none is open. Scopes nest like a stack: a constructor
 * makes itself current and remembers the scope it hid, and its destructor puts that one back, so
 * scopes must end in reverse order of their creation. Every forwarding method wraps its inner call
 * in a lambda that captures the arguments by reference and returns the inner service's result
 * unchanged.
 */
#include "ui/ResponsiveCommandServices.h"

namespace orvane {

namespace {

// Head of the chain of open scopes, each linked to the one it hides through outer_; null when no
// scope is open.
ResponsiveCommandScope* g_current = nullptr;  // user-interface thread only

// Runs `call` through the current command's runner; directly when no command
// scope is open (nothing to keep responsive for).
template <typename Call>
auto RunResponsive(Call&& call) {
    if (ResponsiveCommandScope* scope = ResponsiveCommandScope::Current()) return scope->Runner().Run(call);
    return call();
}

}  // namespace

ResponsiveCommandScope::ResponsiveCommandScope(QWidget* parent)
    : runner_(parent, QStringLiteral("Sending the command to the devices...")), outer_(g_current) {
    // From here until this scope ends, every wrapped call in this file goes through this scope's
    // runner, not an outer one.
    g_current = this;
}

// Restores the hidden scope; correct only when scopes end in reverse order of creation, as
// automatic variables do.
ResponsiveCommandScope::~ResponsiveCommandScope() { g_current = outer_; }

ResponsiveCommandScope* ResponsiveCommandScope::Current() { return g_current; }

int ResponsiveSearchCommands::SetAssignIP(std::uint32_t selector, const std::string& mac,
                                          const std::string& currentIP, const std::string& newIP) {
    // The lambda refers to this frame's arguments; RunResponsive hands back the inner call's
    // return value, which is returned as is.
    return RunResponsive([&] { return inner_.SetAssignIP(selector, mac, currentIP, newIP); });
}

int ResponsiveSearchCommands::DeviceAssignIP(std::uint32_t selector, const std::string& serviceURI,
                                             const std::string& currentIP, const std::string& newIP,
                                             const std::string& user, const std::string& password) {
    return RunResponsive([&] { return inner_.DeviceAssignIP(selector, serviceURI, currentIP, newIP, user, password); });
}

int ResponsiveSearchCommands::SetMaintenanceCmd(std::uint32_t selector, int code, const std::string& mac,
                                                const std::string& address) {
    return RunResponsive([&] { return inner_.SetMaintenanceCmd(selector, code, mac, address); });
}

int ResponsiveSearchCommands::DeviceReboot(std::uint32_t selector, const std::string& serviceURI,
                                           const std::string& user, const std::string& password) {
    return RunResponsive([&] { return inner_.DeviceReboot(selector, serviceURI, user, password); });
}

int ResponsiveSearchCommands::DeviceReset(std::uint32_t selector, const std::string& serviceURI,
                                          const std::string& user, const std::string& password) {
    return RunResponsive([&] { return inner_.DeviceReset(selector, serviceURI, user, password); });
}

int ResponsiveSearchCommands::DeviceFactoryDefault(std::uint32_t selector, const std::string& serviceURI,
                                                   const std::string& user, const std::string& password) {
    return RunResponsive([&] { return inner_.DeviceFactoryDefault(selector, serviceURI, user, password); });
}

bool ResponsiveWebClient::Post(const std::string& host, std::uint16_t port, bool useTls, const std::string& path,
                               const std::string& body, const std::string& user, const std::string& password,
                               std::uint32_t timeoutMs) {
    // The wrapped client is this object's own HttpDeviceWebClient member, not a shared one.
    return RunResponsive([&] { return inner_.Post(host, port, useTls, path, body, user, password, timeoutMs); });
}

}  // namespace orvane
