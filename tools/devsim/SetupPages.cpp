/*
 * Answers the setup web pages of a simulated device: still pictures, reading and changing
 * settings, and firmware upload. HandleSetupRequest picks the page by path and method, checks the
 * login through LoggedIn, and returns a SetupOutcome. It never changes the device itself; instead
 * it reports the change as an action, carrying new settings or a firmware version, for the caller
 * to carry out. ApplyForm validates a settings form field by field into a copy, and Upload passes
 * the request body to CheckFirmwareImage.
 */
#include "devsim/SetupPages.h"

#include "devsim/Auth.h"
#include "devsim/FirmwareImage.h"
#include "devsim/Snapshot.h"

#include <charconv>

namespace orvane::devsim {
namespace {

HttpResponse Text(int status, std::string body)
{
    HttpResponse response;
    response.status = status;
    response.SetHeader("Content-Type", "text/plain");
    response.body = std::move(body);
    return response;
}

HttpResponse Refused(int status, const std::string& why)
{
    // Error replies keep the pages' key=value form: "res=e" followed by a "msg" line giving the
    // reason.
    return Text(status, "res=e\nmsg=" + why + "\n");
}

HttpResponse Unauthorized(const DeviceSpec& spec)
{
    HttpResponse response = Text(401, "401 Unauthorized\n");
    // The realm is the device's model, or "camera" when the device has no model.
    response.SetHeader("WWW-Authenticate",
                       "Basic realm=\"" + (spec.model.empty() ? std::string("camera") : spec.model) + "\"");
    return response;
}

bool LoggedIn(const HttpRequest& request, const SetupPagesContext& c)
{
    // An ONVIF device set to no authentication lets every request in. Every other device checks
    // HTTP Basic against the login in the settings it was given, so a password stored by the
    // caller applies from the next request on.
    if (c.spec.kind == DeviceKind::Onvif && c.spec.onvifAuth == OnvifAuth::None)
        return true;
    return CheckBasicAuth(request.Header("Authorization"), c.settings.user, c.settings.password);
}

int ChannelCount(const DeviceSpec& spec)
{
    // Maker devices of type "Server" have 4 channels and those of type "NVR" have 16; every other
    // device has one.
    if (spec.kind != DeviceKind::Maker)
        return 1;
    if (spec.cameraType == "Server")
        return 4;
    if (spec.cameraType == "NVR")
        return 16;
    return 1;
}

bool AllOf(const std::string& text, bool (*allowed)(char))
{
    for (char c : text)
        if (!allowed(c))
            return false;
    return true;
}

bool HostNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
bool ServerChar(char c)
{
    return HostNameChar(c) || c == '.' || c == ':';
}
bool ZoneChar(char c)
{
    return HostNameChar(c) || c == '/' || c == '_' || c == '+' || c == ':' || c == '.';
}
bool PrintableChar(char c)
{
    // Every byte from 0x20 upward except DEL passes, so the bytes of non-ASCII UTF-8 text pass
    // too.
    return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
}

bool IsMask(const std::string& text)
{
    const auto mask = ParseIpv4(text);
    if (!mask)
        return false;
    const std::uint32_t inverted = ~*mask;
    return *mask != 0 && (inverted & (inverted + 1)) == 0;
}

std::string Settings(const SetupPagesContext& c)
{
    const DeviceSettings& s = c.settings;
    std::string out = "res=ok\n";
    const auto add = [&](const char* key, const std::string& value) { out += std::string(key) + "=" + value + "\n"; };
    add("model", c.spec.model);
    add("fw_ver", c.spec.firmware);
    add("mac", c.spec.mac);
    add("host_name", s.hostName);
    add("cam_name", s.camName);
    add("net_dhcp", s.dhcp ? "1" : "0");
    add("net_ip", s.ip);
    add("net_mask", s.netmask);
    add("net_gw", s.gateway);
    // Ports are reported with the wrong-ports offset added, matching what the search replies
    // announce.
    add("http_port", std::to_string(s.httpPort + c.portLie));
    add("https_port", std::to_string(s.httpsPort + c.portLie));
    add("ntp_server", s.timeServer);
    add("time_zone", s.timeZone);
    add("user", s.user);
    return out;
}

// Applies the posted fields to a copy of the settings; an empty result means success.
std::string ApplyForm(const std::vector<std::pair<std::string, std::string>>& form, const SetupPagesContext& c,
                      DeviceSettings& next)
{
    // any counts only fields other than app, so a form holding just app=set is refused as having
    // nothing to set.
    bool any = false;
    // Fields are applied in order, and a repeated key overwrites the earlier value. The first
    // invalid field ends the call with its reason; only next has been changed, so the caller's
    // settings stay untouched.
    for (const auto& [key, value] : form) {
        any = any || key != "app";
        if (key == "app") {
            if (value != "set")
                return "app must be set";
        } else if (key == "host_name") {
            if (value.empty() || value.size() > 63 || !AllOf(value, HostNameChar) || value.front() == '-' ||
                value.back() == '-')
                return "host_name must be 1 to 63 letters, digits and inner hyphens";
            next.hostName = value;
        } else if (key == "cam_name") {
            if (value.size() > 63 || !AllOf(value, PrintableChar))
                return "cam_name must be at most 63 printable characters";
            next.camName = value;
        } else if (key == "net_dhcp") {
            if (value != "0" && value != "1")
                return "net_dhcp must be 0 or 1";
            next.dhcp = value == "1";
        } else if (key == "net_ip") {
            if (!ParseIpv4(value))
                return "net_ip is no IPv4 address";
            next.ip = value;
        } else if (key == "net_mask") {
            if (!IsMask(value))
                return "net_mask is no network mask";
            next.netmask = value;
        } else if (key == "net_gw") {
            // An empty gateway is allowed and clears the gateway.
            if (!value.empty() && !ParseIpv4(value))
                return "net_gw is no IPv4 address";
            next.gateway = value;
        } else if (key == "ntp_server") {
            // An empty server name is allowed.
            if (value.size() > 253 || !AllOf(value, ServerChar))
                return "ntp_server is no host name or address";
            next.timeServer = value;
        } else if (key == "time_zone") {
            if (value.empty() || value.size() > 64 || !AllOf(value, ZoneChar))
                return "time_zone is no time zone name";
            next.timeZone = value;
        } else if (key == "pwd") {
            if (value.empty() || value.size() > 64 || !AllOf(value, PrintableChar))
                return "pwd must be 1 to 64 printable characters";
            next.password = value;
        } else {
            return "unknown setting " + key;
        }
    }
    if (!any)
        return "nothing to set";
    // This check runs after all fields are read, so a form that sets both net_dhcp=1 and a new
    // net_ip is refused whatever their order. The address check runs only when the address
    // actually changes and a checker was given.
    if (next.ip != c.settings.ip) {
        if (next.dhcp)
            return "net_ip cannot be set together with net_dhcp=1";
        if (c.checkAddress) {
            if (std::string problem = c.checkAddress(next.ip); !problem.empty())
                return problem;
        }
    }
    return {};
}

SetupOutcome Upload(const HttpRequest& request, const SetupPagesContext& c)
{
    SetupOutcome outcome;
    outcome.handled = true;
    // The method is checked before the login, so a GET gets 405 without any credentials.
    if (request.method != "POST") {
        outcome.response = Text(405, "405 Method Not Allowed\n");
        return outcome;
    }
    if (!LoggedIn(request, c)) {
        outcome.response = Unauthorized(c.spec);
        return outcome;
    }
    // The image is judged against the device's family, and its reason is returned unchanged as the
    // error message.
    const FirmwareCheck check = CheckFirmwareImage(request.body, c.spec.family);
    if (!check.ok) {
        outcome.response = Refused(400, check.reason);
        return outcome;
    }
    // The response names the new version; the restart itself is left to the caller through the
    // Upgrade action.
    outcome.response = Text(200, "res=ok\nfw_ver=" + check.version + "\nmsg=restarting\n");
    outcome.action = SetupAction::Upgrade;
    outcome.firmware = check.version;
    return outcome;
}

}  // namespace

SetupOutcome HandleSetupRequest(const HttpRequest& request, const SetupPagesContext& c)
{
    SetupOutcome outcome;
    const bool maker = c.spec.kind == DeviceKind::Maker;
    // Pictures are served for every kind of device; the other pages are served only for maker
    // devices.
    if (request.path == "/cgi-bin/snapshot.cgi") {
        outcome.handled = true;
        if (request.method != "GET") {
            outcome.response = Text(405, "405 Method Not Allowed\n");
        } else if (!LoggedIn(request, c)) {
            outcome.response = Unauthorized(c.spec);
        } else {
            // A missing ch means channel 1. Text that is not entirely a number becomes 0 and is
            // refused with 404, so "ch=2x" fails while "ch=3" works on a Server device.
            const std::string text = FormValue(ParseForm(request.query), "ch");
            int channel = 1;
            if (!text.empty()) {
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), channel);
                if (error != std::errc() || end != text.data() + text.size())
                    channel = 0;
            }
            if (channel < 1 || channel > ChannelCount(c.spec)) {
                outcome.response = Text(404, "404 No such channel\n");
            } else {
                outcome.response.status = 200;
                outcome.response.SetHeader("Content-Type", "image/png");
                outcome.response.SetHeader("Cache-Control", "no-store");
                // The picture is generated from the hardware address, the channel and the host
                // time.
                outcome.response.body = SnapshotPng(c.spec.mac, channel, c.hostNowMs);
            }
        }
        return outcome;
    }
    // For other kinds of device, handled stays false, so the caller's own pages answer.
    if (!maker)
        return outcome;
    if (request.path == "/cgi-bin/settings.cgi") {
        outcome.handled = true;
        // The login is checked before the method, so any unauthenticated request to this page gets
        // 401 whatever its method.
        if (!LoggedIn(request, c)) {
            outcome.response = Unauthorized(c.spec);
        } else if (request.method == "GET") {
            outcome.response = Text(200, Settings(c));
        } else if (request.method == "POST") {
            // Changes are made to a copy, so a refused form changes nothing at all.
            DeviceSettings next = c.settings;
            if (std::string problem = ApplyForm(ParseForm(request.body), c, next); !problem.empty()) {
                outcome.response = Refused(400, problem);
            } else {
                outcome.response = Text(200, "res=ok\n");
                outcome.action = SetupAction::ApplySettings;
                outcome.settings = next;
            }
        } else {
            outcome.response = Text(405, "405 Method Not Allowed\n");
        }
        return outcome;
    }
    // Both upload paths accept the same files and apply the same checks.
    if (request.path == "/cgi-bin/upgrade.cgi" || request.path == "/recovery/firmware")
        return Upload(request, c);
    // Any other path is left unhandled.
    return outcome;
}

}  // namespace orvane::devsim
