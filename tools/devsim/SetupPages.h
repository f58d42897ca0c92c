#pragma once

#include "devsim/DeviceSpec.h"
#include "devsim/HttpMessage.h"

#include <cstdint>
#include <functional>
#include <string>

// The pages Orvane's hand-off components use, on every device's web port:
//   GET  /cgi-bin/snapshot.cgi?ch=N   a generated still picture (PNG), any device
//   GET  /cgi-bin/settings.cgi        identity, network, time and login as key=value lines
//   POST /cgi-bin/settings.cgi        changes some of them, all or nothing
//   POST /cgi-bin/upgrade.cgi         a firmware file (docs/firmware-format.md); restarts
//   POST /recovery/firmware           the boot loader's upload of the same files
// All need the device's login (HTTP Basic). Pure request-to-reply logic: what the device
// must do afterwards comes back as an action for the caller.
namespace orvane::devsim {

struct SetupPagesContext {
    const DeviceSpec& spec;
    const DeviceSettings& settings;
    int portLie = 0;
    std::int64_t hostNowMs = 0;
    // Says why a new fixed address cannot be taken (empty when it can).
    std::function<std::string(const std::string& address)> checkAddress;
};

enum class SetupAction { None, ApplySettings, Upgrade };

struct SetupOutcome {
    bool handled = false;  // false: not one of these pages, let the family pages answer
    HttpResponse response;
    SetupAction action = SetupAction::None;
    DeviceSettings settings;  // ApplySettings: the device's whole new settings
    std::string firmware;     // Upgrade: the version it restarts into
};

SetupOutcome HandleSetupRequest(const HttpRequest& request, const SetupPagesContext& context);

}  // namespace orvane::devsim
