/*
 * Answers the HTTP requests of one simulated device's web server. HandleWebRequest routes by path:
 * every device serves the front page, but only maker devices reach the family-specific network
 * pages, the setup page and "/config.txt"; anything else gets 404. Pages behind a login call
 * LoggedIn, which takes Basic and/or Digest depending on the spec's webAuth and on whether a
 * DigestAuthority is present. Failures are answered with Unauthorized's challenges. Reported ports
 * carry context.portLie, and "app=set" writes into the shared settings.
 */
#include "devsim/WebInterface.h"

#include "devsim/Auth.h"

namespace orvane::devsim {
namespace {

HttpResponse Text(int status, std::string body, const char* type = "text/plain")
{
    HttpResponse response;
    response.status = status;
    response.SetHeader("Content-Type", type);
    response.body = std::move(body);
    return response;
}

std::string Realm(const DeviceSpec& spec)
{
    // A device with no model name still gets a non-empty realm, "camera", so Basic and Digest
    // challenges agree.
    return spec.model.empty() ? std::string("camera") : spec.model;
}

bool TakesBasic(const WebContext& context)
{
    // Basic is refused only when the spec asks for Digest and an authority exists to check it, so
    // a Digest-only device without an authority falls back to Basic.
    return context.spec.webAuth != WebAuth::Digest || context.digest == nullptr;
}

bool TakesDigest(const WebContext& context)
{
    // Digest needs both a spec that is not Basic-only and an authority; together with TakesBasic,
    // at least one scheme is always taken.
    return context.spec.webAuth != WebAuth::Basic && context.digest != nullptr;
}

// The challenges of the schemes the pages take, Digest first.
HttpResponse Unauthorized(const WebContext& context)
{
    HttpResponse response = Text(401, "401 Unauthorized\n");
    std::string challenges;
    if (TakesDigest(context))
        for (const std::string& challenge :
             context.digest->Challenges(Realm(context.spec), context.spec.digestAlgorithms, context.hostNowMs))
            challenges += (challenges.empty() ? "" : ", ") + challenge;
    if (TakesBasic(context))
        challenges += (challenges.empty() ? "" : ", ") + std::string("Basic realm=\"") + Realm(context.spec) + "\"";
    // TakesBasic and TakesDigest are never both false, so the header offers at least Basic unless
    // Digest alone applies and Challenges returns nothing.
    response.SetHeader("WWW-Authenticate", challenges);
    return response;
}

bool LoggedIn(const HttpRequest& request, const WebContext& context)
{
    const std::string authorization = request.Header("Authorization");
    const DeviceSettings& s = context.settings;
    // Basic is tried first. Digest is checked with the request method and hostNowMs, and only a
    // result of Ok counts as logged in.
    if (TakesBasic(context) && CheckBasicAuth(authorization, s.user, s.password))
        return true;
    return TakesDigest(context) &&
           context.digest->Check(authorization, request.method, Realm(context.spec), s.user, s.password,
                                 context.spec.digestAlgorithms, context.hostNowMs) == DigestAuthority::Result::Ok;
}

int PrefixLength(const std::string& netmask)
{
    const auto mask = ParseIpv4(netmask);
    if (!mask)
        return 0;
    int bits = 0;
    for (std::uint32_t m = *mask; m & 0x80000000u; m <<= 1)
        ++bits;
    return bits;
}

// The network settings as the network pages list them.
std::string NetworkPairs(const WebContext& context, char separator)
{
    const DeviceSettings& s = context.settings;
    std::string out;
    const auto add = [&](const std::string& key, const std::string& value) {
        // A separator goes before every pair but the first: '\n' gives one pair per line, '&'
        // gives query-string-style text.
        if (!out.empty())
            out += separator;
        out += key + "=" + value;
    };
    add("net_dhcp", s.dhcp ? "1" : "0");
    add("net_ip", s.ip);
    add("net_mask", s.netmask);
    add("net_prefix", std::to_string(PrefixLength(s.netmask)));
    add("net_gw", s.gateway);
    add("wifi_ip", s.wirelessIp);
    add("linklocal_ip", s.zeroConfIp);
    // Every reported port is the configured one plus portLie; with a portLie of 1, port 80 is
    // reported as 81.
    add("http_port", std::to_string(s.httpPort + context.portLie));
    add("https_port", std::to_string(s.httpsPort + context.portLie));
    return out;
}

bool IsVekLike(const std::string& family)
{
    return family == "LunModel" || family == "VekModel" || family == "VekModel2";
}

HttpResponse SystemNetwork(const HttpRequest& request, WebContext& context)
{
    if (request.method != "POST")
        return Text(405, "405 Method Not Allowed\n");
    if (!LoggedIn(request, context))
        return Unauthorized(context);
    const auto form = ParseForm(request.body);
    const std::string app = FormValue(form, "app");
    // Only these three families answer "get". Other maker families fall through to the "unknown
    // app" 400.
    if (app == "get" && IsVekLike(context.spec.family))
        return Text(200, "res=ok\n" + NetworkPairs(context, '\n') + "\n");
    if (app == "set") {
        const std::string dhcp = FormValue(form, "net_dhcp");
        // Only exactly "0" or "1" is accepted. Anything else, including a missing field, answers
        // 400 and leaves the setting unchanged. "set" changes dhcp and nothing else.
        if (dhcp != "0" && dhcp != "1")
            return Text(400, "res=e\nmsg=net_dhcp must be 0 or 1\n");
        context.settings.dhcp = dhcp == "1";
        return Text(200, "res=ok\n");
    }
    return Text(400, "res=e\nmsg=unknown app\n");
}

HttpResponse AdminNetwork(const HttpRequest& request, WebContext& context)
{
    // This page checks the login carried in its query, not the Authorization header:
    // a wrong login is a normal page whose pairs say "res=e".
    const auto query = ParseForm(request.query);
    // Even failures answer 200; the error is carried in the res/msg pairs, not in the status.
    if (FormValue(query, "app") != "get")
        return Text(200, "res=e&msg=app", "text/html");
    const std::string user = FormValue(query, "user");
    const std::string password = FormValue(query, "pwd");
    const bool userOk = user == context.settings.user;
    const bool passwordOk = password == context.settings.password;
    // Both the user and the password must match the settings exactly.
    if (!userOk || !passwordOk)
        return Text(200, "res=e&msg=login", "text/html");
    return Text(200, "res=ok&" + NetworkPairs(context, '&'), "text/html");
}

HttpResponse Setup(const HttpRequest& request, WebContext& context)
{
    // Two paths route here, but only the one the spec's setupPage names is answered; the other
    // gets 404.
    if (request.path != context.spec.setupPage)
        return Text(404, "404 Not Found\n");
    if (!LoggedIn(request, context))
        return Unauthorized(context);
    // The login is checked before the code: a wrong login gives 401, and a right login with the
    // wrong setup_code gives 403.
    if (FormValue(ParseForm(request.query), "setup_code") != kSetupCode)
        return Text(403, "res=e\nmsg=setup code\n");
    return Text(200, "res=ok\nmodel=" + context.spec.model + "\nfw=" + context.spec.firmware + "\n");
}

}  // namespace

std::string ConfigText(const DeviceSpec& spec, const DeviceSettings& settings, int portLie)
{
    std::string out;
    // Scenario lines, when present, replace everything generated below; each line gets a trailing
    // newline.
    if (spec.configLines) {
        for (const std::string& line : *spec.configLines)
            out += line + "\n";
        return out;
    }
    // Server gives 4 channels of 2 streams, NVR gives 16 channels of 1 stream, and any other type
    // gives 1 channel of 2 streams.
    int channels = 1, streams = 2;
    if (spec.cameraType == "Server")
        channels = 4;
    if (spec.cameraType == "NVR") {
        channels = 16;
        streams = 1;
    }
    out += "model=" + spec.model + "\n";
    out += "fw_ver=" + spec.firmware + "\n";
    out += "total_ch=" + std::to_string(channels) + "\n";
    out += "total_strm=" + std::to_string(streams) + "\n";
    // Stream 1 is always H264 at 1920x1080 and the other streams are MJPEG at 640x360. For
    // example, one channel gives ch1_strm1_codec=H264 … ch1_strm2_res=640x360.
    for (int c = 1; c <= channels; ++c)
        for (int s = 1; s <= streams; ++s) {
            const std::string prefix = "ch" + std::to_string(c) + "_strm" + std::to_string(s) + "_";
            out += prefix + "codec=" + (s == 1 ? "H264" : "MJPEG") + "\n";
            out += prefix + "res=" + (s == 1 ? "1920x1080" : "640x360") + "\n";
        }
    out += "http_port=" + std::to_string(settings.httpPort + portLie) + "\n";
    out += "https_port=" + std::to_string(settings.httpsPort + portLie) + "\n";
    out += "rtsp_port=" + std::to_string(settings.rtspPort + portLie) + "\n";
    // An ONVIF Dome lists "ONVIF,PTZ,ALARM_IN", while a non-ONVIF NVR gets an empty options value.
    std::string options = spec.onvif ? "ONVIF" : "";
    if (spec.cameraType == "Dome")
        options += options.empty() ? "PTZ" : ",PTZ";
    if (spec.cameraType != "NVR")
        options += options.empty() ? "ALARM_IN" : ",ALARM_IN";
    out += "options=" + options + "\n";
    return out;
}

HttpResponse HandleWebRequest(const HttpRequest& request, WebContext& context)
{
    const DeviceSpec& spec = context.spec;
    const bool maker = spec.kind == DeviceKind::Maker;
    // The front page needs no login and is served to every device kind.
    if (request.path == "/" || request.path == "/index.html") {
        const std::string title = spec.manufacturer + " " + spec.model;
        return Text(200,
                    "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title +
                        "</h1><p>Please log in.</p></body></html>\n",
                    "text/html");
    }
    // Non-maker devices stop here, so none of the pages below them exist.
    if (!maker)
        return Text(404, "404 Not Found\n");
    if (request.path == "/system/network.php")
        return SystemNetwork(request, context);
    if (request.path == "/admin/network.html" && spec.family == "TorModel")
        return AdminNetwork(request, context);
    if ((request.path == "/setup.php" || request.path == "/setup.cgi") && spec.family == "VekNModel")
        return Setup(request, context);
    if (request.path == "/config.txt") {
        if (!LoggedIn(request, context))
            return Unauthorized(context);
        return Text(200, ConfigText(spec, context.settings, context.portLie));
    }
    return Text(404, "404 Not Found\n");
}

}  // namespace orvane::devsim
