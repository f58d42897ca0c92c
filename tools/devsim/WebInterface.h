#pragma once

#include <cstdint>

#include "devsim/DeviceSpec.h"
#include "devsim/HttpMessage.h"

// The web pages of the maker's families: the network page each family's firmware
// answers, the setup page, "/config.txt" and a plain front page.
namespace orvane::devsim {

// The setup code the setup pages expect.
inline constexpr const char* kSetupCode = "3269793";

class DigestAuthority;

struct WebContext {
    const DeviceSpec& spec;
    DeviceSettings& settings;  // "app=set" changes it
    int portLie = 0;           // added to every port the device reports
    // Issues and checks the Digest challenges of devices whose web_auth takes Digest.
    const DigestAuthority* digest = nullptr;
    std::int64_t hostNowMs = 0;
};

HttpResponse HandleWebRequest(const HttpRequest& request, WebContext& context);

// The body of "/config.txt": the scenario's lines verbatim, or lines made from the device.
std::string ConfigText(const DeviceSpec& spec, const DeviceSettings& settings, int portLie);

}  // namespace orvane::devsim
