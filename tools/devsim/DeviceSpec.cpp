/*
 * Converts device descriptions between JSON and the DeviceSpec, DeviceSettings and Fault types,
 * validating every field on the way in. A FieldReader wraps one object and a shared error string.
 * Each typed read leaves its target alone when the key is absent or null and records only the
 * first problem, so a whole spec can be read straight through and checked once at the end.
 * DeviceSpecFromJson merges a defaults object under the device, sets kind-dependent defaults,
 * reads the spec, then fills the network and login settings through ApplySettingsPatch. The ToJson
 * functions write the same keys back.
 */
#include "devsim/DeviceSpec.h"

#include <arpa/inet.h>

#include <cctype>

namespace orvane::devsim {
namespace {

using nlohmann::json;

// Reads typed fields from one JSON object, remembering the first problem.
class FieldReader {
public:
    // Holds references to both the object and the caller's error string, so the reader must not
    // outlive them. Any error set by other code also makes Ok false.
    FieldReader(const json& object, std::string& error) : object_(object), error_(error) {}

    // A null value counts as absent, so "key": null keeps the existing value.
    bool Has(const char* key) const { return object_.is_object() && object_.contains(key) && !object_[key].is_null(); }

    // A wrong-typed value records an error and leaves out untouched; the other readers behave the
    // same way.
    void Text(const char* key, std::string& out)
    {
        if (!Has(key))
            return;
        if (!object_[key].is_string())
            return Fail(key, "must be a string");
        out = object_[key].get<std::string>();
    }
    void Flag(const char* key, bool& out)
    {
        if (!Has(key))
            return;
        if (!object_[key].is_boolean())
            return Fail(key, "must be true or false");
        out = object_[key].get<bool>();
    }
    // The range is checked on the 64-bit value before narrowing to int, so an oversized number is
    // refused rather than truncated.
    void Number(const char* key, int& out, long long min, long long max)
    {
        if (!Has(key))
            return;
        if (!object_[key].is_number_integer())
            return Fail(key, "must be an integer");
        const long long value = object_[key].get<long long>();
        if (value < min || value > max)
            return Fail(key, "is out of range");
        out = static_cast<int>(value);
    }
    // An empty string clears the field only where allowEmpty is set; elsewhere it fails the IPv4
    // check, like any non-dotted text. The text is stored as given.
    void Address(const char* key, std::string& out, bool allowEmpty)
    {
        if (!Has(key))
            return;
        std::string text;
        Text(key, text);
        if (text.empty() && allowEmpty) {
            out.clear();
            return;
        }
        if (!ParseIpv4(text))
            return Fail(key, "must be a dotted IPv4 address");
        out = text;
    }
    // Keeps only the first message, e.g. "http_port" is out of range.
    void Fail(const char* key, const char* what)
    {
        if (error_.empty())
            error_ = std::string("\"") + key + "\" " + what;
    }
    bool Ok() const { return error_.empty(); }

private:
    const json& object_;
    std::string& error_;
};

struct FaultName {
    FaultKind kind;
    const char* name;
};
// One name table serves both parsing and printing, so each fault kind has a single JSON name.
constexpr FaultName kFaultNames[] = {
    {FaultKind::Silent, "silent"},
    {FaultKind::Hang, "hang"},
    {FaultKind::Slow, "slow"},
    {FaultKind::Reset, "reset"},
    {FaultKind::MalformedXml, "malformed_xml"},
    {FaultKind::MalformedHttp, "malformed_http"},
    {FaultKind::Http500, "http_500"},
    {FaultKind::WrongPorts, "wrong_ports"},
    {FaultKind::Offline, "offline"},
    {FaultKind::Trickle, "trickle"},
    {FaultKind::EndlessBody, "endless_body"},
    {FaultKind::EndlessHeader, "endless_header"},
    {FaultKind::OddHeaders, "odd_headers"},
    {FaultKind::BadLength, "bad_length"},
    {FaultKind::ChunkOverflow, "chunk_overflow"},
    {FaultKind::TlsStall, "tls_stall"},
    {FaultKind::Flood, "flood"},
};

struct ServiceName {
    unsigned bit;
    const char* name;
};
// Bits for the services a fault applies to, matched against its "on" list.
constexpr ServiceName kServiceNames[] = {
    {kServiceSearch, "search"}, {kServiceWsd, "wsd"}, {kServiceWeb, "web"}, {kServiceOnvif, "onvif"}};

// Bits for the device addresses a fault applies to, matched against its "addresses" list.
constexpr ServiceName kAddressNames[] = {
    {kAddressIp, "ip"}, {kAddressWireless, "wireless_ip"}, {kAddressZeroConf, "zeroconf_ip"}};

}  // namespace

// The MAC without colons: for the normalized 00:1A:2B:3C:4D:5E the id is 001A2B3C4D5E.
std::string DeviceSpec::Id() const
{
    std::string id;
    for (char c : mac)
        if (c != ':')
            id += c;
    return id;
}

// Accepts colons or dashes anywhere and hex digits in either case, but exactly 12 digits must
// remain. '00-1a-2b-3c-4d-5e' becomes '00:1A:2B:3C:4D:5E'.
std::optional<std::string> NormalizeMac(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c == ':' || c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (digits.size() != 12)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < 12; i += 2) {
        if (!out.empty())
            out += ':';
        out += digits.substr(i, 2);
    }
    return out;
}

std::optional<std::uint32_t> ParseIpv4(std::string_view text)
{
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

// Inverse of ParseIpv4, highest byte first.
std::string FormatIpv4(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::string_view ToString(DeviceKind kind)
{
    return kind == DeviceKind::Maker ? "maker" : "onvif";
}

std::string_view ToString(OnvifAuth auth)
{
    switch (auth) {
    case OnvifAuth::WsSecurity: return "wsse";
    case OnvifAuth::WsSecurityText: return "wsse-text";
    case OnvifAuth::HttpDigest: return "http-digest";
    case OnvifAuth::Any: return "any";
    case OnvifAuth::None: return "none";
    }
    // Reached only for a value outside the listed enumerators.
    return "wsse";
}

// Looks names up through ToString, so parsing and printing agree; the match is case-sensitive.
std::optional<OnvifAuth> OnvifAuthFromString(std::string_view text)
{
    for (OnvifAuth auth :
         {OnvifAuth::WsSecurity, OnvifAuth::WsSecurityText, OnvifAuth::HttpDigest, OnvifAuth::Any, OnvifAuth::None})
        if (ToString(auth) == text)
            return auth;
    return std::nullopt;
}

std::string_view ToString(WebAuth auth)
{
    switch (auth) {
    case WebAuth::Basic: return "basic";
    case WebAuth::Digest: return "digest";
    case WebAuth::Any: return "any";
    }
    return "basic";
}

std::optional<WebAuth> WebAuthFromString(std::string_view text)
{
    for (WebAuth auth : {WebAuth::Basic, WebAuth::Digest, WebAuth::Any})
        if (ToString(auth) == text)
            return auth;
    return std::nullopt;
}

std::string_view ToString(OnvifInterfaces interfaces)
{
    switch (interfaces) {
    case OnvifInterfaces::Full: return "full";
    case OnvifInterfaces::None: return "none";
    case OnvifInterfaces::NoInfo: return "no_info";
    }
    return "full";
}

std::string_view ToString(FaultKind kind)
{
    for (const auto& entry : kFaultNames)
        if (entry.kind == kind)
            return entry.name;
    // Fallback for a kind that is not in the table.
    return "silent";
}

std::optional<Fault> FaultFromJson(const json& object, std::string& error)
{
    if (!object.is_object()) {
        error = "a fault must be an object";
        return std::nullopt;
    }
    // "kind" is required: an absent kind leaves kindName empty, which matches no table entry.
    FieldReader read(object, error);
    std::string kindName;
    read.Text("kind", kindName);
    Fault fault;
    bool known = false;
    for (const auto& entry : kFaultNames)
        if (kindName == entry.name) {
            fault.kind = entry.kind;
            known = true;
        }
    if (!known) {
        if (error.empty())
            error = "unknown fault kind \"" + kindName + "\"";
        return std::nullopt;
    }
    // A given "on" list replaces the default service mask rather than adding to it, and an empty
    // list leaves no services set.
    if (read.Has("on")) {
        const json& on = object["on"];
        if (!on.is_array()) {
            error = "fault \"on\" must be a list of services";
            return std::nullopt;
        }
        fault.services = 0;
        for (const json& item : on) {
            bool found = false;
            for (const auto& service : kServiceNames)
                if (item.is_string() && item.get<std::string>() == service.name) {
                    fault.services |= service.bit;
                    found = true;
                }
            if (!found) {
                error = "fault \"on\" names an unknown service (search, wsd, web, onvif)";
                return std::nullopt;
            }
        }
    }
    // "addresses" works the same way, replacing the default address mask.
    if (read.Has("addresses")) {
        const json& addresses = object["addresses"];
        if (!addresses.is_array()) {
            error = "fault \"addresses\" must be a list of ip, wireless_ip and zeroconf_ip";
            return std::nullopt;
        }
        fault.addresses = 0;
        for (const json& item : addresses) {
            bool found = false;
            for (const auto& address : kAddressNames)
                if (item.is_string() && item.get<std::string>() == address.name) {
                    fault.addresses |= address.bit;
                    found = true;
                }
            if (!found) {
                error = "fault \"addresses\" names an unknown address (ip, wireless_ip, zeroconf_ip)";
                return std::nullopt;
            }
        }
    }
    // Numeric fields are read for every kind, whether or not that kind uses them.
    read.Number("delay_ms", fault.delayMs, 0, 600000);
    read.Number("port_offset", fault.portOffset, -65535, 65535);
    read.Number("start_ms", fault.startMs, 0, 86400000);
    read.Number("duration_ms", fault.durationMs, 0, 86400000);
    read.Number("interval_ms", fault.intervalMs, 1, 600000);
    read.Number("count", fault.count, 1, 100000);
    read.Flag("new_macs", fault.newMacs);
    // Catches read errors recorded by the text, number and flag reads above.
    if (!read.Ok())
        return std::nullopt;
    return fault;
}

// Writes only the fields that matter for the kind, and writes "addresses" only when it differs
// from kAddressAll, so the output stays short.
json FaultToJson(const Fault& fault)
{
    json out = {{"kind", ToString(fault.kind)}};
    json on = json::array();
    for (const auto& service : kServiceNames)
        if (fault.services & service.bit)
            on.push_back(service.name);
    out["on"] = on;
    if (fault.addresses != kAddressAll) {
        json addresses = json::array();
        for (const auto& address : kAddressNames)
            if (fault.addresses & address.bit)
                addresses.push_back(address.name);
        out["addresses"] = addresses;
    }
    switch (fault.kind) {
    case FaultKind::Slow: out["delay_ms"] = fault.delayMs; break;
    case FaultKind::WrongPorts: out["port_offset"] = fault.portOffset; break;
    case FaultKind::Offline:
        out["start_ms"] = fault.startMs;
        out["duration_ms"] = fault.durationMs;
        break;
    case FaultKind::Trickle: out["interval_ms"] = fault.intervalMs; break;
    case FaultKind::Flood:
        out["count"] = fault.count;
        out["new_macs"] = fault.newMacs;
        break;
    default: break;
    }
    return out;
}

// Reads into a copy and assigns it only when every field passed, so a rejected patch leaves
// settings unchanged. Absent keys keep their current values. ip and netmask may not be emptied,
// while wireless_ip, zeroconf_ip and gateway may.
bool ApplySettingsPatch(DeviceSettings& settings, const json& patch, std::string& error)
{
    DeviceSettings next = settings;
    FieldReader read(patch, error);
    read.Address("ip", next.ip, false);
    read.Address("wireless_ip", next.wirelessIp, true);
    read.Address("zeroconf_ip", next.zeroConfIp, true);
    read.Address("netmask", next.netmask, false);
    read.Address("gateway", next.gateway, true);
    read.Flag("dhcp", next.dhcp);
    read.Text("user", next.user);
    read.Text("password", next.password);
    read.Text("name", next.hostName);
    read.Text("cam_name", next.camName);
    read.Flag("http", next.http);
    read.Flag("https", next.https);
    // Web ports must be 1 to 65535; video and RTSP ports also accept 0.
    read.Number("http_port", next.httpPort, 1, 65535);
    read.Number("https_port", next.httpsPort, 1, 65535);
    read.Number("video_port", next.videoPort, 0, 65535);
    read.Number("rtsp_port", next.rtspPort, 0, 65535);
    read.Text("time_server", next.timeServer);
    read.Text("time_zone", next.timeZone);
    if (!read.Ok())
        return false;
    settings = next;
    return true;
}

// Uses the same keys as ApplySettingsPatch, password included.
json SettingsToJson(const DeviceSettings& s)
{
    return {{"ip", s.ip},
            {"wireless_ip", s.wirelessIp},
            {"zeroconf_ip", s.zeroConfIp},
            {"netmask", s.netmask},
            {"gateway", s.gateway},
            {"dhcp", s.dhcp},
            {"user", s.user},
            {"password", s.password},
            {"name", s.hostName},
            {"cam_name", s.camName},
            {"http", s.http},
            {"https", s.https},
            {"http_port", s.httpPort},
            {"https_port", s.httpsPort},
            {"video_port", s.videoPort},
            {"rtsp_port", s.rtspPort},
            {"time_server", s.timeServer},
            {"time_zone", s.timeZone}};
}

std::optional<DeviceSpec> DeviceSpecFromJson(const json& device, const json& defaults, std::string& error)
{
    // error is cleared first because the FieldReader below treats any existing text as a failure.
    error.clear();
    if (!device.is_object()) {
        error = "a device must be a JSON object";
        return std::nullopt;
    }
    // Shallow merge: each top-level key of the device replaces the one in defaults, so lists such
    // as faults are replaced, not combined. A defaults value that is not an object, such as null,
    // counts as empty.
    json merged = defaults.is_object() ? defaults : json::object();
    for (const auto& [key, value] : device.items())
        merged[key] = value;

    DeviceSpec spec;
    FieldReader read(merged, error);
    std::string text;
    read.Text("mac", text);
    // An absent mac leaves text empty, which fails normalization and produces this message; a
    // non-string mac keeps the reader's message.
    const auto mac = NormalizeMac(text);
    if (!mac) {
        if (error.empty())
            error = "\"mac\" must hold 12 hexadecimal digits";
        return std::nullopt;
    }
    spec.mac = *mac;

    // Kind is read first because it sets defaults that later fields may override: onvif turns
    // search off and wsd on.
    std::string kind = "maker";
    read.Text("kind", kind);
    if (kind == "maker") {
        spec.kind = DeviceKind::Maker;
        spec.manufacturer = "Morvex";
    } else if (kind == "onvif") {
        spec.kind = DeviceKind::Onvif;
        spec.search = false;
        spec.wsd = true;
    } else {
        error = "\"kind\" must be \"maker\" or \"onvif\"";
        return std::nullopt;
    }
    read.Text("family", spec.family);
    read.Text("model", spec.model);
    read.Text("customer_model", spec.customerModel);
    read.Text("customer", spec.customer);
    read.Text("camera_type", spec.cameraType);
    read.Text("manufacturer", spec.manufacturer);
    read.Text("firmware", spec.firmware);
    read.Text("serial", spec.serial);
    read.Text("hardware_id", spec.hardwareId);
    read.Text("location", spec.location);
    read.Flag("search", spec.search);
    read.Flag("wsd", spec.wsd);
    // onvif defaults to whatever wsd ended up as, and may then be set explicitly.
    spec.onvif = spec.wsd;
    read.Flag("onvif", spec.onvif);

    // Starts from the current default's name, so an absent key keeps the same value; only an
    // unknown name is an error.
    std::string auth(ToString(spec.onvifAuth));
    read.Text("onvif_auth", auth);
    if (const auto parsed = OnvifAuthFromString(auth)) {
        spec.onvifAuth = *parsed;
    } else if (error.empty()) {
        error = "\"onvif_auth\" must be wsse, wsse-text, http-digest, any or none";
    }
    std::string webAuth(ToString(spec.webAuth));
    read.Text("web_auth", webAuth);
    if (const auto parsed = WebAuthFromString(webAuth)) {
        spec.webAuth = *parsed;
    } else if (error.empty()) {
        error = "\"web_auth\" must be basic, digest or any";
    }
    // An explicit list replaces the default. Entries must be exactly "MD5" or "SHA-256",
    // case-sensitive. A non-array value is treated as empty and so fails the "must name" check.
    if (read.Has("digest_algorithms")) {
        const json& list = merged["digest_algorithms"];
        spec.digestAlgorithms.clear();
        for (const json& item : list.is_array() ? list : json::array()) {
            if (item == "MD5" || item == "SHA-256")
                spec.digestAlgorithms.push_back(item.get<std::string>());
            else
                read.Fail("digest_algorithms", "may hold only \"MD5\" and \"SHA-256\"");
        }
        if (spec.digestAlgorithms.empty())
            read.Fail("digest_algorithms", "must name MD5 or SHA-256");
    }
    // Clock skew may reach ten 365-day years either way (315360000 s, which fits in int);
    // wsse_max_skew_s runs from 0 to the same bound.
    read.Number("clock_skew_s", spec.clockSkewS, -10LL * 365 * 86400, 10LL * 365 * 86400);
    read.Number("wsse_max_skew_s", spec.wsseMaxSkewS, 0, 10LL * 365 * 86400);
    read.Text("setup_page", spec.setupPage);
    // This check runs even when the key is absent, so the default value must itself be one of the
    // two pages.
    if (spec.setupPage != "/setup.php" && spec.setupPage != "/setup.cgi")
        read.Fail("setup_page", "must be \"/setup.php\" or \"/setup.cgi\"");
    // When present, config replaces configLines entirely; non-string lines are reported and left
    // out.
    if (read.Has("config")) {
        const json& lines = merged["config"];
        std::vector<std::string> out;
        if (!lines.is_array())
            read.Fail("config", "must be a list of \"key=value\" lines");
        for (const json& line : lines.is_array() ? lines : json::array()) {
            if (line.is_string())
                out.push_back(line.get<std::string>());
            else
                read.Fail("config", "must be a list of strings");
        }
        spec.configLines = std::move(out);
    }
    // Optional values are set only when the key is present. A present but invalid value records an
    // error and stores 0, which the final Ok check then rejects.
    if (read.Has("reply_delay_ms")) {
        int delay = 0;
        read.Number("reply_delay_ms", delay, 0, 60000);
        spec.replyDelayMs = delay;
    }
    if (read.Has("restart_ms")) {
        int ms = 0;
        read.Number("restart_ms", ms, 0, 3600000);
        spec.restartMs = ms;
    }
    if (read.Has("onvif_hw_address")) {
        std::string hwAddress;
        read.Text("onvif_hw_address", hwAddress);
        spec.onvifHwAddress = hwAddress;
    }
    read.Flag("wsd_mac_scope", spec.wsdMacScope);
    read.Flag("wsd_answers_repeats", spec.wsdAnswersRepeats);
    // Each address must be a non-empty string without spaces, tabs or line breaks; valid entries
    // are appended to the spec's list.
    if (read.Has("wsd_xaddrs_before")) {
        const json& list = merged["wsd_xaddrs_before"];
        if (!list.is_array())
            read.Fail("wsd_xaddrs_before", "must be a list of service addresses");
        for (const json& item : list.is_array() ? list : json::array()) {
            if (item.is_string() && !item.get<std::string>().empty() &&
                item.get<std::string>().find_first_of(" \t\r\n") == std::string::npos)
                spec.wsdXaddrsBefore.push_back(item.get<std::string>());
            else
                read.Fail("wsd_xaddrs_before", "must be a list of addresses without white space");
        }
    }
    // The value must match the ToString name of one of the three interface shapes.
    if (read.Has("onvif_interfaces")) {
        std::string shape;
        read.Text("onvif_interfaces", shape);
        bool known = false;
        for (OnvifInterfaces value : {OnvifInterfaces::Full, OnvifInterfaces::None, OnvifInterfaces::NoInfo})
            if (ToString(value) == shape) {
                spec.onvifInterfaces = value;
                known = true;
            }
        if (!known)
            read.Fail("onvif_interfaces", "must be \"full\", \"none\" or \"no_info\"");
    }
    if (read.Has("onvif_failing_operations")) {
        const json& list = merged["onvif_failing_operations"];
        if (!list.is_array())
            read.Fail("onvif_failing_operations", "must be a list of operation names");
        for (const json& item : list.is_array() ? list : json::array()) {
            if (item.is_string())
                spec.onvifFailingOperations.push_back(item.get<std::string>());
            else
                read.Fail("onvif_failing_operations", "must be a list of strings");
        }
    }
    // ONVIF devices get http switched on before the patch, so their settings can still turn it off
    // explicitly.
    if (spec.kind == DeviceKind::Onvif)
        spec.factory.http = true;
    // The merged object doubles as a settings patch: its ip, user, port and similar keys fill
    // spec.factory. An earlier error also makes this return false, keeping that message.
    if (!ApplySettingsPatch(spec.factory, merged, error))
        return std::nullopt;
    // Only ip has no fallback: it must appear in the device or in the defaults.
    if (!read.Has("ip")) {
        error = "\"ip\" is required";
        return std::nullopt;
    }
    if (read.Has("faults")) {
        const json& faults = merged["faults"];
        if (!faults.is_array())
            read.Fail("faults", "must be a list");
        // Each fault is parsed with its own error string, and the first bad one stops the loop.
        // Its message is kept only if nothing failed earlier.
        for (const json& item : faults.is_array() ? faults : json::array()) {
            std::string faultError;
            auto fault = FaultFromJson(item, faultError);
            if (!fault) {
                if (error.empty())
                    error = faultError;
                break;
            }
            spec.faults.push_back(*fault);
        }
    }
    if (!read.Ok())
        return std::nullopt;
    // Derived defaults come last so they use the final MAC, giving host name 'dev-001A2B3C4D5E'
    // and serial '001A2B3C4D5E'.
    if (spec.factory.hostName.empty())
        spec.factory.hostName = "dev-" + spec.Id();
    if (spec.serial.empty())
        spec.serial = spec.Id();
    return spec;
}

// Starts from the settings so the network and login keys sit at top level, matching what
// DeviceSpecFromJson reads. Optional fields are written only when they are set.
json DeviceSpecToJson(const DeviceSpec& spec)
{
    json out = SettingsToJson(spec.factory);
    out["mac"] = spec.mac;
    out["kind"] = ToString(spec.kind);
    out["family"] = spec.family;
    out["model"] = spec.model;
    out["customer_model"] = spec.customerModel;
    out["customer"] = spec.customer;
    out["camera_type"] = spec.cameraType;
    out["manufacturer"] = spec.manufacturer;
    out["firmware"] = spec.firmware;
    out["serial"] = spec.serial;
    out["hardware_id"] = spec.hardwareId;
    out["location"] = spec.location;
    out["search"] = spec.search;
    out["wsd"] = spec.wsd;
    out["onvif"] = spec.onvif;
    out["onvif_auth"] = ToString(spec.onvifAuth);
    out["web_auth"] = ToString(spec.webAuth);
    out["digest_algorithms"] = spec.digestAlgorithms;
    out["clock_skew_s"] = spec.clockSkewS;
    out["wsse_max_skew_s"] = spec.wsseMaxSkewS;
    out["setup_page"] = spec.setupPage;
    if (spec.configLines)
        out["config"] = *spec.configLines;
    if (spec.replyDelayMs)
        out["reply_delay_ms"] = *spec.replyDelayMs;
    if (spec.restartMs)
        out["restart_ms"] = *spec.restartMs;
    if (spec.onvifHwAddress)
        out["onvif_hw_address"] = *spec.onvifHwAddress;
    out["onvif_interfaces"] = ToString(spec.onvifInterfaces);
    out["wsd_mac_scope"] = spec.wsdMacScope;
    out["wsd_answers_repeats"] = spec.wsdAnswersRepeats;
    out["wsd_xaddrs_before"] = spec.wsdXaddrsBefore;
    out["onvif_failing_operations"] = spec.onvifFailingOperations;
    // Faults are always written, as an empty list when there are none.
    json faults = json::array();
    for (const Fault& fault : spec.faults)
        faults.push_back(FaultToJson(fault));
    out["faults"] = faults;
    return out;
}

}  // namespace orvane::devsim
