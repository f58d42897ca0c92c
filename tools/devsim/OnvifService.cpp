/*
 * Answers ONVIF SOAP requests for one simulated device. HandleOnvifRequest accepts only POST with
 * well-formed XML and takes the first element inside the Body as the operation. It checks
 * authentication unless the operation's local name is in the pre-auth set, then applies the spec's
 * forced failures, then dispatches on local name plus resolved namespace. Reply fragments come
 * from Responder, which renders the context's spec and settings. Operations that change the device
 * alter nothing here: they fill the outcome's action fields for the caller. Soap wraps every reply
 * in one envelope whose prefixes (tds, trt, tt, ter) the fragments rely on.
 */
#include "devsim/OnvifService.h"

#include <pugixml.hpp>

#include <cstring>
#include <ctime>
#include <set>

#include "core/XmlText.h"

namespace orvane::devsim {
namespace {

// Compared exactly with the namespace resolved for the operation element, so an operation sent in
// any other namespace falls through to the ActionNotSupported fault.
constexpr const char* kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";
constexpr const char* kMediaNs = "http://www.onvif.org/ver10/media/wsdl";

// Declares every prefix the reply fragments and faults use, so a fragment may write tds:, trt:,
// tt: or ter: without declaring it. The Header is always empty.
constexpr const char* kEnvelopeOpen = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
                                      " xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\""
                                      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                                      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                                      " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
                                      " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
                                      " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
                                      " xmlns:ter=\"http://www.onvif.org/ver10/error\">"
                                      "<SOAP-ENV:Header></SOAP-ENV:Header><SOAP-ENV:Body>";
constexpr const char* kEnvelopeClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Operations every client may call before it has logged in (the standard's PRE_AUTH class).
const std::set<std::string>& PreAuthOperations()
{
    // Matched against the operation's local name only, before any namespace check. A pre-auth name
    // sent in the wrong namespace skips authentication and then gets ActionNotSupported.
    static const std::set<std::string> operations{"GetSystemDateAndTime",   "GetCapabilities", "GetServices",
                                                  "GetServiceCapabilities", "GetHostname",     "GetWsdlUrl",
                                                  "GetEndpointReference"};
    return operations;
}

// Drops everything up to the last colon: "tds:GetHostname" gives "GetHostname", and a name without
// a colon is returned unchanged.
std::string_view LocalName(std::string_view name)
{
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns the first element child with this local name, whatever its prefix or namespace, or a
// null node. Because pugixml null nodes yield null children and empty text, nested calls such as
// Child(Child(a, "x"), "y") need no checks between them.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local)
{
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && LocalName(child.name()) == local)
            return child;
    return {};
}

// Resolves the element's namespace by searching it and then each ancestor for the declaration of
// its prefix. "tds:GetHostname" looks for xmlns:tds, and an unprefixed name looks for the default
// xmlns. Returns an empty string when nothing declares it.
std::string NamespaceOf(pugi::xml_node node)
{
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    const std::string attribute =
        colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
    for (; node; node = node.parent())
        if (pugi::xml_attribute declaration = node.attribute(attribute.c_str()))
            return declaration.value();
    return {};
}

// The body is pasted between the envelope halves as it stands, so the fragment must already be
// well-formed XML.
HttpResponse Soap(int status, const std::string& body)
{
    HttpResponse response;
    response.status = status;
    response.SetHeader("Content-Type", "application/soap+xml; charset=utf-8");
    response.body = kEnvelopeOpen + body + kEnvelopeClose;
    return response;
}

// The Subcode element appears only when subcode is given, and subsubcode nests inside it, so
// subsubcode is ignored without a subcode.
HttpResponse SoapFault(int status, const char* code, const char* subcode, const char* subsubcode, const char* reason)
{
    std::string body = "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>";
    body += code;
    body += "</SOAP-ENV:Value>";
    if (subcode) {
        body += "<SOAP-ENV:Subcode><SOAP-ENV:Value>";
        body += subcode;
        body += "</SOAP-ENV:Value>";
        if (subsubcode) {
            body += "<SOAP-ENV:Subcode><SOAP-ENV:Value>";
            body += subsubcode;
            body += "</SOAP-ENV:Value></SOAP-ENV:Subcode>";
        }
        body += "</SOAP-ENV:Subcode>";
    }
    body += "</SOAP-ENV:Code><SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">";
    body += reason;
    body += "</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>";
    return Soap(status, body);
}

// Used for both authentication failures: the Fault path sends it as a 400, and the Challenge path
// changes the status to 401 and adds digest challenges.
HttpResponse NotAuthorized()
{
    return SoapFault(400, "SOAP-ENV:Sender", "ter:NotAuthorized", nullptr, "Sender not authorized");
}

int PrefixLength(const std::string& netmask)
{
    const auto mask = ParseIpv4(netmask);
    int bits = 0;
    for (std::uint32_t m = mask.value_or(0); m & 0x80000000u; m <<= 1)
        ++bits;
    return bits;
}

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

// Escapes only the text. The element name is inserted as given.
std::string Element(const char* name, const std::string& text)
{
    return std::string("<") + name + ">" + XmlEscape(text) + "</" + name + ">";
}

// Builds the body fragment of each successful reply. It holds a reference to the context, so it
// must not outlive the OnvifContext it was given.
class Responder {
public:
    explicit Responder(const OnvifContext& context) : c_(context) {}

    std::string ServiceAddress(const char* path) const
    {
        const bool defaultPort = (c_.tls && c_.port == 443) || (!c_.tls && c_.port == 80);
        const int port = c_.port + c_.portLie;
        return std::string(c_.tls ? "https://" : "http://") + c_.host +
               (defaultPort && c_.portLie == 0 ? "" : ":" + std::to_string(port)) + path;
    }

    // Device time is the host time in whole seconds plus the spec's clock skew. For example,
    // hostNowMs 1000500 and clockSkewS -30 give 970 s. The UTC and local stamps are always
    // identical because the reported zone is UTC0.
    std::string DateTime() const
    {
        const std::time_t deviceNow = static_cast<std::time_t>(c_.hostNowMs / 1000 + c_.spec.clockSkewS);
        std::tm utc{};
        gmtime_r(&deviceNow, &utc);
        const auto stamp = [&](const char* name) {
            return std::string("<tt:") + name + "><tt:Time><tt:Hour>" + std::to_string(utc.tm_hour) +
                   "</tt:Hour><tt:Minute>" + std::to_string(utc.tm_min) + "</tt:Minute><tt:Second>" +
                   std::to_string(utc.tm_sec) + "</tt:Second></tt:Time><tt:Date><tt:Year>" +
                   std::to_string(utc.tm_year + 1900) + "</tt:Year><tt:Month>" + std::to_string(utc.tm_mon + 1) +
                   "</tt:Month><tt:Day>" + std::to_string(utc.tm_mday) + "</tt:Day></tt:Date></tt:" + name + ">";
        };
        return "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
               "<tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone>" +
               stamp("UTCDateTime") + stamp("LocalDateTime") +
               "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
    }

    // Reports zero configuration only when a link-local address is set, and TLS 1.2 exactly when
    // HTTPS is enabled. Both XAddrs go through ServiceAddress, so they follow the scheme, host and
    // port lie of the current connection.
    std::string Capabilities() const
    {
        return "<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Device>" +
               Element("tt:XAddr", ServiceAddress("/onvif/device_service")) +
               "<tt:Network><tt:IPFilter>false</tt:IPFilter><tt:ZeroConfiguration>" +
               Bool(!c_.settings.zeroConfIp.empty()) +
               "</tt:ZeroConfiguration><tt:IPVersion6>false</tt:IPVersion6><tt:DynDNS>false</tt:DynDNS></tt:Network>"
               "<tt:System><tt:DiscoveryResolve>false</tt:DiscoveryResolve><tt:DiscoveryBye>false</tt:DiscoveryBye>"
               "<tt:RemoteDiscovery>false</tt:RemoteDiscovery><tt:SystemBackup>false</tt:SystemBackup>"
               "<tt:SystemLogging>false</tt:SystemLogging><tt:FirmwareUpgrade>false</tt:FirmwareUpgrade>"
               "<tt:SupportedVersions><tt:Major>2</tt:Major><tt:Minor>40</tt:Minor></tt:SupportedVersions>"
               "</tt:System><tt:IO><tt:InputConnectors>1</tt:InputConnectors><tt:RelayOutputs>1</tt:RelayOutputs>"
               "</tt:IO><tt:Security><tt:TLS1.1>false</tt:TLS1.1><tt:TLS1.2>" +
               Bool(c_.settings.https) +
               "</tt:TLS1.2><tt:OnboardKeyGeneration>false</tt:OnboardKeyGeneration>"
               "<tt:AccessPolicyConfig>false</tt:AccessPolicyConfig><tt:X.509Token>false</tt:X.509Token>"
               "<tt:SAMLToken>false</tt:SAMLToken><tt:KerberosToken>false</tt:KerberosToken>"
               "<tt:RELToken>false</tt:RELToken></tt:Security></tt:Device><tt:Media>" +
               Element("tt:XAddr", ServiceAddress("/onvif/media_service")) +
               "<tt:StreamingCapabilities><tt:RTPMulticast>false</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP>"
               "<tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP></tt:StreamingCapabilities></tt:Media>"
               "</tds:Capabilities></tds:GetCapabilitiesResponse>";
    }

    std::string Services(bool includeCapability) const
    {
        // These are the same rules Authenticate applies. UsernameToken is advertised for every
        // mode except HttpDigest, including None, and HttpDigest is advertised for the HttpDigest
        // and Any modes.
        const bool wsse = c_.spec.onvifAuth != OnvifAuth::HttpDigest;
        const bool digest = c_.spec.onvifAuth == OnvifAuth::HttpDigest || c_.spec.onvifAuth == OnvifAuth::Any;
        std::string out = "<tds:GetServicesResponse><tds:Service>" + Element("tds:Namespace", kDeviceNs) +
                          Element("tds:XAddr", ServiceAddress("/onvif/device_service"));
        // The Capabilities blocks are added only when the request set IncludeCapability. Both
        // services otherwise list just their namespace, address and version 2.40.
        if (includeCapability)
            out += "<tds:Capabilities><tds:Capabilities><tds:Network IPFilter=\"false\" ZeroConfiguration=\"" +
                   Bool(!c_.settings.zeroConfIp.empty()) +
                   "\" IPVersion6=\"false\" DynDNS=\"false\" HostnameFromDHCP=\"false\" NTP=\"0\"/>"
                   "<tds:Security TLS1.2=\"" +
                   Bool(c_.settings.https) + "\" UsernameToken=\"" + Bool(wsse) + "\" HttpDigest=\"" + Bool(digest) +
                   "\"/><tds:System DiscoveryResolve=\"false\" DiscoveryBye=\"false\" RemoteDiscovery=\"false\""
                   " SystemBackup=\"false\" SystemLogging=\"false\" FirmwareUpgrade=\"false\"/>"
                   "</tds:Capabilities></tds:Capabilities>";
        out += "<tds:Version><tt:Major>2</tt:Major><tt:Minor>40</tt:Minor></tds:Version></tds:Service><tds:Service>" +
               Element("tds:Namespace", kMediaNs) + Element("tds:XAddr", ServiceAddress("/onvif/media_service"));
        if (includeCapability)
            out +=
                "<tds:Capabilities><trt:Capabilities SnapshotUri=\"true\" Rotation=\"false\">"
                "<trt:ProfileCapabilities MaximumNumberOfProfiles=\"2\"/><trt:StreamingCapabilities"
                " RTPMulticast=\"false\" RTP_TCP=\"true\" RTP_RTSP_TCP=\"true\"/></trt:Capabilities></tds:Capabilities>";
        out += "<tds:Version><tt:Major>2</tt:Major><tt:Minor>40</tt:Minor></tds:Version></tds:Service>"
               "</tds:GetServicesResponse>";
        return out;
    }

    std::string DeviceInformation() const
    {
        return "<tds:GetDeviceInformationResponse>" + Element("tds:Manufacturer", c_.spec.manufacturer) +
               Element("tds:Model", c_.spec.model) + Element("tds:FirmwareVersion", c_.spec.firmware) +
               Element("tds:SerialNumber", c_.spec.serial) + Element("tds:HardwareId", c_.spec.hardwareId) +
               "</tds:GetDeviceInformationResponse>";
    }

    // Returns an empty list when the spec has no interfaces. The MAC is the spec's MAC lowercased,
    // unless onvifHwAddress replaces it verbatim. The NoInfo mode drops the whole Info block, MAC
    // included.
    std::string NetworkInterfaces() const
    {
        const DeviceSettings& s = c_.settings;
        if (c_.spec.onvifInterfaces == OnvifInterfaces::None)
            return "<tds:GetNetworkInterfacesResponse></tds:GetNetworkInterfacesResponse>";
        std::string mac;
        for (char ch : c_.spec.mac)
            mac += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (c_.spec.onvifHwAddress)
            mac = *c_.spec.onvifHwAddress;
        const std::string info =
            c_.spec.onvifInterfaces == OnvifInterfaces::NoInfo
                ? std::string()
                : "<tt:Info><tt:Name>eth0</tt:Name>" + Element("tt:HwAddress", mac) + "<tt:MTU>1500</tt:MTU></tt:Info>";
        std::string out =
            "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\"><tt:Enabled>true</tt:Enabled>" +
            info +
            "<tt:Link><tt:AdminSettings><tt:AutoNegotiation>true</tt:AutoNegotiation>"
            "<tt:Speed>100</tt:Speed><tt:Duplex>Full</tt:Duplex></tt:AdminSettings><tt:OperSettings>"
            "<tt:AutoNegotiation>true</tt:AutoNegotiation><tt:Speed>100</tt:Speed><tt:Duplex>Full</tt:Duplex>"
            "</tt:OperSettings><tt:InterfaceType>6</tt:InterfaceType></tt:Link><tt:IPv4><tt:Enabled>true</tt:Enabled>"
            "<tt:Config>";
        const std::string address = "<tt:Address>" + XmlEscape(s.ip) + "</tt:Address><tt:PrefixLength>" +
                                    std::to_string(PrefixLength(s.netmask)) + "</tt:PrefixLength>";
        // The same address and prefix go under FromDHCP or Manual according to the DHCP setting.
        out += s.dhcp ? "<tt:FromDHCP>" + address + "</tt:FromDHCP>" : "<tt:Manual>" + address + "</tt:Manual>";
        // The link-local entry always reports prefix 16, and the wireless interface always reports
        // a manual address with prefix 24 and no hardware address.
        if (!s.zeroConfIp.empty())
            out += "<tt:LinkLocal><tt:Address>" + XmlEscape(s.zeroConfIp) +
                   "</tt:Address><tt:PrefixLength>16</tt:PrefixLength></tt:LinkLocal>";
        out += "<tt:DHCP>" + Bool(s.dhcp) + "</tt:DHCP></tt:Config></tt:IPv4></tds:NetworkInterfaces>";
        if (!s.wirelessIp.empty())
            out +=
                "<tds:NetworkInterfaces token=\"wlan0\"><tt:Enabled>true</tt:Enabled><tt:Info><tt:Name>wlan0</tt:Name>"
                "<tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config><tt:Manual>"
                "<tt:Address>" +
                XmlEscape(s.wirelessIp) +
                "</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></tt:Config>"
                "</tt:IPv4></tds:NetworkInterfaces>";
        out += "</tds:GetNetworkInterfacesResponse>";
        return out;
    }

    std::string Hostname() const
    {
        // Always reports the name as not coming from DHCP.
        return "<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>false</tt:FromDHCP>" +
               Element("tt:Name", c_.settings.hostName) + "</tds:HostnameInformation></tds:GetHostnameResponse>";
    }

    std::string NetworkProtocols() const
    {
        const DeviceSettings& s = c_.settings;
        // Each reported port is the real port plus portLie. RTSP is always listed as enabled,
        // while HTTP and HTTPS follow the settings.
        const auto protocol = [&](const char* name, bool enabled, int port) {
            return std::string("<tds:NetworkProtocols><tt:Name>") + name + "</tt:Name><tt:Enabled>" + Bool(enabled) +
                   "</tt:Enabled><tt:Port>" + std::to_string(port + c_.portLie) + "</tt:Port></tds:NetworkProtocols>";
        };
        return "<tds:GetNetworkProtocolsResponse>" + protocol("HTTP", s.http, s.httpPort) +
               protocol("HTTPS", s.https, s.httpsPort) + protocol("RTSP", true, s.rtspPort) +
               "</tds:GetNetworkProtocolsResponse>";
    }

    std::string Profiles() const
    {
        return "<trt:GetProfilesResponse><trt:Profiles token=\"Profile_1\" fixed=\"true\"><tt:Name>mainStream</tt:Name>"
               "<tt:VideoSourceConfiguration token=\"VideoSourceConfig_1\"><tt:Name>VideoSourceConfig</tt:Name>"
               "<tt:UseCount>1</tt:UseCount><tt:SourceToken>VideoSource_1</tt:SourceToken>"
               "<tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/></tt:VideoSourceConfiguration>"
               "<tt:VideoEncoderConfiguration token=\"VideoEncoder_1\"><tt:Name>VideoEncoder</tt:Name>"
               "<tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width>"
               "<tt:Height>1080</tt:Height></tt:Resolution><tt:Quality>5</tt:Quality><tt:RateControl>"
               "<tt:FrameRateLimit>25</tt:FrameRateLimit><tt:EncodingInterval>1</tt:EncodingInterval>"
               "<tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl><tt:SessionTimeout>PT60S</tt:SessionTimeout>"
               "</tt:VideoEncoderConfiguration></trt:Profiles></trt:GetProfilesResponse>";
    }

    // The generated still picture of the simulator's web side.
    std::string SnapshotUri() const
    {
        // Built with ServiceAddress, so the snapshot link uses the scheme and port of the
        // connection the client used.
        return "<trt:GetSnapshotUriResponse><trt:MediaUri>" +
               Element("tt:Uri", ServiceAddress("/cgi-bin/snapshot.cgi?ch=1")) +
               "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false"
               "</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></trt:GetSnapshotUriResponse>";
    }

    std::string VideoSources() const
    {
        // Fixed values: one 1920x1080 source at 25 frames per second, matching the single profile.
        return "<trt:GetVideoSourcesResponse><trt:VideoSources token=\"VideoSource_1\"><tt:Framerate>25</tt:Framerate>"
               "<tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>"
               "</trt:VideoSources></trt:GetVideoSourcesResponse>";
    }

    std::string StreamUri() const
    {
        // Always writes the RTSP port explicitly and takes it from settings without adding
        // portLie, unlike the ports in NetworkProtocols.
        return "<trt:GetStreamUriResponse><trt:MediaUri>" +
               Element("tt:Uri", "rtsp://" + c_.host + ":" + std::to_string(c_.settings.rtspPort) + "/stream1") +
               "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false"
               "</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></trt:GetStreamUriResponse>";
    }

private:
    const OnvifContext& c_;
};

// Looks for Header/Security/UsernameToken by local names under any prefix. Without it, the token
// comes back with present false and all fields empty. A missing child inside it gives an empty
// string for that field.
UsernameToken ReadUsernameToken(const pugi::xml_node& envelope)
{
    UsernameToken token;
    const pugi::xml_node node = Child(Child(Child(envelope, "Header"), "Security"), "UsernameToken");
    if (!node)
        return token;
    token.present = true;
    token.username = Child(node, "Username").child_value();
    const pugi::xml_node password = Child(node, "Password");
    token.password = password.child_value();
    token.passwordType = password.attribute("Type").value();
    token.nonce = Child(node, "Nonce").child_value();
    token.created = Child(node, "Created").child_value();
    return token;
}

// Fault becomes a 400 NotAuthorized without challenges. Challenge becomes a 401 that lists the
// digest challenges.
enum class AuthDecision { Ok, Fault, Challenge };

// None admits every request. Otherwise the device's skewed clock in seconds and the spec's allowed
// skew are passed to the UsernameToken check. The fourth argument is true for every WS-Security
// mode except WsSecurityText.
AuthDecision Authenticate(const HttpRequest& request, const pugi::xml_node& envelope, const OnvifContext& c)
{
    const DeviceSpec& spec = c.spec;
    if (spec.onvifAuth == OnvifAuth::None)
        return AuthDecision::Ok;
    const std::int64_t deviceNowS = c.hostNowMs / 1000 + spec.clockSkewS;
    const bool useWsse = spec.onvifAuth != OnvifAuth::HttpDigest;
    const bool useDigest = spec.onvifAuth == OnvifAuth::HttpDigest || spec.onvifAuth == OnvifAuth::Any;
    if (useWsse) {
        const WsseResult wsse =
            CheckUsernameToken(ReadUsernameToken(envelope), c.settings.user, c.settings.password,
                               spec.onvifAuth != OnvifAuth::WsSecurityText, true, deviceNowS, spec.wsseMaxSkewS);
        if (wsse == WsseResult::Ok)
            return AuthDecision::Ok;
        // A Refused token ends in Fault even when digest is allowed. Any other failure falls
        // through to digest only in Any mode; in the other WS-Security modes it also ends in
        // Fault.
        if (wsse == WsseResult::Refused || !useDigest)
            return AuthDecision::Fault;
    }
    // The realm "ONVIF " plus the model must match the realm HandleOnvifRequest uses when it sends
    // challenges. A missing or failing Authorization header ends in Challenge.
    if (c.digest &&
        c.digest->Check(request.Header("Authorization"), request.method, "ONVIF " + spec.model, c.settings.user,
                        c.settings.password, spec.digestAlgorithms, c.hostNowMs) == DigestAuthority::Result::Ok)
        return AuthDecision::Ok;
    return AuthDecision::Challenge;
}

}  // namespace

OnvifOutcome HandleOnvifRequest(const HttpRequest& request, const OnvifContext& context)
{
    OnvifOutcome outcome;
    // Any method other than POST gets a 405 fault before the body is looked at.
    if (request.method != "POST") {
        outcome.response = SoapFault(405, "SOAP-ENV:Sender", "ter:InvalidArgVal", nullptr, "POST a SOAP envelope");
        return outcome;
    }
    pugi::xml_document document;
    // The body is always parsed as UTF-8, whatever the request's declared charset.
    if (!document.load_buffer(request.body.data(), request.body.size(), pugi::parse_default, pugi::encoding_utf8)) {
        outcome.response = SoapFault(400, "SOAP-ENV:Sender", "ter:WellFormed", nullptr, "Malformed XML");
        return outcome;
    }
    const pugi::xml_node envelope = document.document_element();
    pugi::xml_node operation;
    // The operation is the first element child of Body. Text and comments before it are skipped,
    // and any later elements are ignored.
    for (pugi::xml_node child : Child(envelope, "Body").children())
        if (child.type() == pugi::node_element) {
            operation = child;
            break;
        }
    // The root is checked by local name only, so its namespace and prefix are not verified.
    if (LocalName(envelope.name()) != "Envelope" || !operation) {
        outcome.response = SoapFault(400, "SOAP-ENV:Sender", "ter:WellFormed", nullptr, "No SOAP operation");
        return outcome;
    }
    const std::string name(LocalName(operation.name()));
    const std::string ns = NamespaceOf(operation);
    // Recorded before authentication, so the request log names rejected operations too.
    outcome.operation = name;

    if (!PreAuthOperations().count(name)) {
        switch (Authenticate(request, envelope, context)) {
        case AuthDecision::Ok: break;
        case AuthDecision::Fault: outcome.response = NotAuthorized(); return outcome;
        case AuthDecision::Challenge: {
            outcome.response = NotAuthorized();
            outcome.response.status = 401;
            for (const std::string& challenge : context.digest->Challenges(
                     "ONVIF " + context.spec.model, context.spec.digestAlgorithms, context.hostNowMs))
                outcome.response.headers.emplace_back("WWW-Authenticate", challenge);
            return outcome;
        }
        }
    }

    // Forced failures apply after authentication and before dispatch. They match the local name
    // alone, so they also hit pre-auth operations and operations in either namespace.
    for (const std::string& failing : context.spec.onvifFailingOperations)
        if (failing == name) {
            outcome.response = SoapFault(500, "SOAP-ENV:Receiver", "ter:Action", nullptr, "The operation failed");
            return outcome;
        }

    const Responder reply(context);
    const bool device = ns == kDeviceNs;
    const bool media = ns == kMediaNs;
    if (device && name == "GetSystemDateAndTime") {
        outcome.response = Soap(200, reply.DateTime());
    } else if (device && name == "GetCapabilities") {
        outcome.response = Soap(200, reply.Capabilities());
    } else if (device && name == "GetServices") {
        // Only "true" or "1" include the capabilities. A missing element, "false" or "True" leaves
        // them out.
        const std::string include = Child(operation, "IncludeCapability").child_value();
        outcome.response = Soap(200, reply.Services(include == "true" || include == "1"));
    } else if (device && name == "GetDeviceInformation") {
        outcome.response = Soap(200, reply.DeviceInformation());
    } else if (device && name == "GetNetworkInterfaces") {
        outcome.response = Soap(200, reply.NetworkInterfaces());
    } else if (device && name == "GetHostname") {
        outcome.response = Soap(200, reply.Hostname());
    } else if (device && name == "GetNetworkProtocols") {
        outcome.response = Soap(200, reply.NetworkProtocols());
    } else if (device && name == "SetNetworkInterfaces") {
        const std::string token = Child(operation, "InterfaceToken").child_value();
        const pugi::xml_node ipv4 = Child(Child(operation, "NetworkInterface"), "IPv4");
        const std::string dhcp = Child(ipv4, "DHCP").child_value();
        const pugi::xml_node manual = Child(ipv4, "Manual");
        const std::string address = Child(manual, "Address").child_value();
        // Only eth0 can be changed, even though a wireless interface may be reported as wlan0.
        if (token != "eth0") {
            outcome.response = SoapFault(400, "SOAP-ENV:Sender", "ter:InvalidArgVal", "ter:InvalidNetworkInterface",
                                         "No such network interface");
        } else if (dhcp == "true" || dhcp == "1") {
            outcome.action = OnvifAction::SetDhcp;
        } else if (!address.empty()) {
            // checkAddress is optional. Without it, every non-empty address is accepted.
            const std::string problem = context.checkAddress ? context.checkAddress(address) : std::string();
            if (!problem.empty()) {
                outcome.response =
                    SoapFault(400, "SOAP-ENV:Sender", "ter:InvalidArgVal", "ter:InvalidIPv4Address", problem.c_str());
            } else {
                outcome.action = OnvifAction::SetAddress;
                outcome.address = address;
                // A missing or non-numeric PrefixLength becomes 0.
                outcome.prefixLength = Child(manual, "PrefixLength").text().as_int(0);
            }
        } else {
            outcome.response = SoapFault(400, "SOAP-ENV:Sender", "ter:InvalidArgVal", "ter:InvalidIPv4Address",
                                         "Neither DHCP nor a manual address was given");
        }
        // Only the successful branches leave the response unset, so an empty body here means
        // success. This relies on a default HttpResponse having an empty body.
        if (outcome.response.body.empty())
            outcome.response = Soap(200, "<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>false</tds:RebootNeeded>"
                                         "</tds:SetNetworkInterfacesResponse>");
    } else if (device && name == "SystemReboot") {
        // Only asks the caller for a reboot. The message text is fixed.
        outcome.action = OnvifAction::Reboot;
        outcome.response = Soap(200, "<tds:SystemRebootResponse><tds:Message>Rebooting in 5 seconds.</tds:Message>"
                                     "</tds:SystemRebootResponse>");
    } else if (device && name == "SetSystemFactoryDefault") {
        const std::string kind = Child(operation, "FactoryDefault").child_value();
        if (kind != "Hard" && kind != "Soft") {
            outcome.response =
                SoapFault(400, "SOAP-ENV:Sender", "ter:InvalidArgVal", nullptr, "FactoryDefault must be Hard or Soft");
        } else {
            // Hard maps to FactoryDefault and Soft maps to Reset. The value is case-sensitive, so
            // "hard" is rejected.
            outcome.action = kind == "Hard" ? OnvifAction::FactoryDefault : OnvifAction::Reset;
            outcome.response = Soap(200, "<tds:SetSystemFactoryDefaultResponse/>");
        }
    } else if (media && name == "GetProfiles") {
        outcome.response = Soap(200, reply.Profiles());
    } else if (media && name == "GetVideoSources") {
        outcome.response = Soap(200, reply.VideoSources());
    } else if (media && name == "GetStreamUri") {
        outcome.response = Soap(200, reply.StreamUri());
    } else if (media && name == "GetSnapshotUri") {
        outcome.response = Soap(200, reply.SnapshotUri());
    } else if (device && name == "SetHostname") {
        const std::string hostName = Child(operation, "Name").child_value();
        // A valid name is 1 to 63 letters, digits or hyphens, with no hyphen at either end.
        // "cam-01" passes, while "-cam" and "cam.local" fail.
        bool valid = !hostName.empty() && hostName.size() <= 63 && hostName.front() != '-' && hostName.back() != '-';
        for (char c : hostName)
            valid = valid && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-');
        if (!valid) {
            outcome.response =
                SoapFault(400, "SOAP-ENV:Sender", "ter:InvalidArgVal", "ter:InvalidHostname", "Invalid host name");
        } else {
            outcome.action = OnvifAction::SetHostname;
            outcome.hostName = hostName;
            outcome.response = Soap(200, "<tds:SetHostnameResponse/>");
        }
    } else if (device && name == "SetNetworkDefaultGateway") {
        const std::string gateway = Child(operation, "IPv4Address").child_value();
        // The address must parse as IPv4 and is passed on as the text that was sent.
        if (gateway.empty() || !ParseIpv4(gateway)) {
            outcome.response = SoapFault(400, "SOAP-ENV:Sender", "ter:InvalidArgVal", "ter:InvalidGatewayAddress",
                                         "The gateway is not a dotted IPv4 address");
        } else {
            outcome.action = OnvifAction::SetGateway;
            outcome.gateway = gateway;
            outcome.response = Soap(200, "<tds:SetNetworkDefaultGatewayResponse/>");
        }
    } else {
        // Reached by unknown operations and by known names sent in the other service's namespace.
        outcome.response =
            SoapFault(500, "SOAP-ENV:Receiver", "ter:ActionNotSupported", nullptr, "Optional Action Not Implemented");
    }
    return outcome;
}

}  // namespace orvane::devsim
