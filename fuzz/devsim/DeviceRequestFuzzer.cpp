// Everything a simulated device reads from the network: search datagrams, WS-Discovery
// probes, and HTTP requests for its web pages and its ONVIF service.
#include "devsim/Auth.h"
#include "devsim/HttpMessage.h"
#include "devsim/OnvifService.h"
#include "devsim/SearchProtocol.h"
#include "devsim/WebInterface.h"
#include "devsim/WsDiscovery.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace orvane::devsim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    ParseSearchRequest(input);
    if (const auto probe = ParseProbe(input))
        ProbeMatches(*probe, DeviceTypes(), {"onvif://www.onvif.org/name/x"});

    static const DigestAuthority digest;
    DeviceSpec spec;
    spec.mac = "02:A7:F1:00:00:01";
    spec.family = size % 2 ? "TorModel" : "VekNModel";
    spec.onvif = true;
    spec.onvifAuth = size % 3 ? OnvifAuth::Any : OnvifAuth::WsSecurity;
    spec.factory.ip = "127.0.0.2";
    DeviceSettings settings = spec.factory;

    std::string buffer = input;
    HttpRequestParser parser;
    HttpRequest request;
    for (int i = 0; i < 4 && parser.Parse(buffer, request) == HttpRequestParser::Result::Done; ++i) {
        WebContext web{spec, settings, 0};
        HandleWebRequest(request, web);
        OnvifContext onvif{spec, settings};
        onvif.host = "127.0.0.2";
        onvif.digest = &digest;
        onvif.hostNowMs = 1700000000000;
        onvif.checkAddress = [](const std::string&) { return std::string(); };
        HandleOnvifRequest(request, onvif);
    }
    // A SOAP body on its own, as the ONVIF service reads it.
    request = HttpRequest{};
    request.method = "POST";
    request.path = "/onvif/device_service";
    request.body = input;
    OnvifContext onvif{spec, settings};
    onvif.digest = &digest;
    HandleOnvifRequest(request, onvif);
    return 0;
}
