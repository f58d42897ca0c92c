#pragma once

#include "devsim/Auth.h"
#include "devsim/DeviceSpec.h"
#include "devsim/HttpMessage.h"

#include <cstdint>
#include <functional>
#include <string>

// ONVIF device management (and the little of the media service that clients read while
// connecting) as one simulated device answers it. Pure request-to-reply logic: what a
// request asks the device to do afterwards comes back as an action for the caller.
namespace orvane::devsim {

struct OnvifContext {
    const DeviceSpec& spec;
    const DeviceSettings& settings;
    std::string host;         // the local address the client reached: service addresses use it
    std::uint16_t port = 80;  // the local port the client reached
    bool tls = false;
    int portLie = 0;  // added to every port the device reports
    std::int64_t hostNowMs = 0;
    const DigestAuthority* digest = nullptr;
    // Says why a new fixed address cannot be taken (empty when it can).
    std::function<std::string(const std::string& address)> checkAddress;
};

enum class OnvifAction { None, Reboot, Reset, FactoryDefault, SetAddress, SetDhcp, SetHostname, SetGateway };

struct OnvifOutcome {
    HttpResponse response;
    OnvifAction action = OnvifAction::None;
    std::string address;  // SetAddress
    int prefixLength = 0;
    std::string hostName;   // SetHostname
    std::string gateway;    // SetGateway
    std::string operation;  // local name of the operation, for the request log
};

OnvifOutcome HandleOnvifRequest(const HttpRequest& request, const OnvifContext& context);

}  // namespace orvane::devsim
