/*
 * Acts as an in-memory device behind the test transport. Post records each request under a mutex,
 * extracts the operation name from the SOAP body, enforces the configured login mode, then answers
 * from the override hook or from canned replies. CheckHttpDigest changes the current nonce, its
 * use count and its serial, so Post holds the mutex for the whole call. WS-Security tokens are
 * checked for user name, for the password as digest or text, and for a creation time close to the
 * device's skewed clock. ReplyEnvelope and Reply build the SOAP 1.2 bodies and HTTP replies, which
 * tests can also use.
 */
#include "FakeOnvifDevice.h"

#include <ctime>

#include <pugixml.hpp>

#include "onvif/HttpDigest.h"
#include "onvif/OnvifCrypto.h"
#include "onvif/SoapMessage.h"

namespace orvane::test {
namespace {

// Finds the first descendant, in document order, whose local name matches, so prefixed and
// unprefixed elements are both found; a miss yields a null node whose name and text read as empty
// strings.
pugi::xml_node FindLocal(pugi::xml_node root, const char* local)
{
    return root.select_node((std::string(".//*[local-name()='") + local + "']").c_str()).node();
}

// A SOAP Sender fault with subcode ter:NotAuthorized; Post sends it with refusedStatus, so tests
// choose which HTTP status accompanies a refused login.
std::string NotAuthorizedFault()
{
    return ReplyEnvelope(
        "<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:NotAuthorized</s:Value></s:Subcode>"
        "</s:Code><s:Reason><s:Text xml:lang=\"en\">Sender not authorized</s:Text></s:Reason></s:Fault>");
}

}  // namespace

// Declares the s, tds, tt and ter prefixes on the Envelope, so every canned body and fault can use
// them without declaring them again.
std::string ReplyEnvelope(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:ter=\"http://www.onvif.org/ver10/error\"><s:Body>" +
           body + "</s:Body></s:Envelope>";
}

// Marks the exchange as answered; WwwAuthenticate stays empty unless the caller adds challenges.
SoapHttpReply Reply(int status, const std::string& body)
{
    SoapHttpReply reply;
    reply.Outcome = TransportOutcome::Replied;
    reply.Status = status;
    reply.Body = body;
    return reply;
}

// Takes the first child of Body and strips its prefix: "tds:GetHostname" gives "GetHostname", and
// a name without a colon is kept whole because npos + 1 wraps to 0. Unparsable XML, a missing Body
// or an empty Body all give an empty string, which Post answers with 400.
std::string FakeOnvifDevice::OperationOf(const std::string& body)
{
    pugi::xml_document doc;
    if (!doc.load_string(body.c_str()))
        return {};
    pugi::xml_node bodyNode = FindLocal(doc, "Body");
    pugi::xml_node op = bodyNode.first_child();
    std::string name = op.name();
    return name.substr(name.find(':') + 1);
}

// Returns a copy taken under the lock, so a test can inspect it while another thread keeps
// posting.
std::vector<SoapHttpRequest> FakeOnvifDevice::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeOnvifDevice::Operations() const
{
    std::vector<std::string> ops;
    // Parsing happens outside the lock, because Requests has already copied the list.
    for (const SoapHttpRequest& r : Requests())
        ops.push_back(OperationOf(r.Body));
    return ops;
}

void FakeOnvifDevice::Abort() {}
void FakeOnvifDevice::Rearm() {}

// allowText accepts a #PasswordText token compared verbatim. allowDigest accepts a #PasswordDigest
// token only if the digest recomputed from its Nonce, its Created and the configured password
// matches, and Created is near the device clock. A missing token, a wrong user, an undecodable
// nonce or a password type that is not allowed all refuse.
bool FakeOnvifDevice::CheckWsse(const std::string& body, bool allowDigest, bool allowText) const
{
    pugi::xml_document doc;
    if (!doc.load_string(body.c_str()))
        return false;
    pugi::xml_node token = FindLocal(doc, "UsernameToken");
    if (!token)
        return false;
    if (std::string(FindLocal(token, "Username").text().get()) != user)
        return false;
    pugi::xml_node pass = FindLocal(token, "Password");
    const std::string type = pass.attribute("Type").value();
    if (allowText && type.ends_with("#PasswordText"))
        return pass.text().get() == password;
    if (!allowDigest || !type.ends_with("#PasswordDigest"))
        return false;
    const auto nonce = Base64Decode(FindLocal(token, "Nonce").text().get());
    const std::string created = FindLocal(token, "Created").text().get();
    if (!nonce || PasswordDigest(*nonce, created, password) != pass.text().get())
        return false;
    // Devices refuse tokens whose time is far from their own clock.
    std::tm tm{};
    // Parses only up to the seconds; trailing fractions and the Z are left unread, and timegm
    // reads the fields as UTC.
    if (!strptime(created.c_str(), "%Y-%m-%dT%H:%M:%S", &tm))
        return false;
    const auto sent = std::chrono::system_clock::from_time_t(timegm(&tm));
    const auto deviceNow = std::chrono::system_clock::now() + clockSkew;
    // Both bounds are exclusive and move with clockSkew: with clockSkew of 10 minutes, a token
    // created at the test's own current time is 10 minutes behind the device and is refused.
    return sent > deviceNow - std::chrono::minutes(5) && sent < deviceNow + std::chrono::minutes(5);
}

// Only the first Authorization header is judged. stale is set when the password was right but the
// nonce is no longer accepted, and Post then adds stale=true to the 401 challenge.
bool FakeOnvifDevice::CheckHttpDigest(const SoapHttpRequest& request, bool& stale)
{
    stale = false;
    for (const auto& [name, value] : request.Headers) {
        if (name != "Authorization")
            continue;
        const auto parsed = ParseAuthChallenges({value});
        if (parsed.empty() || parsed[0].Scheme != "Digest")
            return false;
        const HttpAuthChallenge& a = parsed[0];
        if (a.Param("username") != user || a.Param("uri") != request.Path)
            return false;
        // Any algorithm other than SHA-256, including none, is hashed with MD5; the method is
        // fixed to POST and qop to auth.
        const bool sha = a.Param("algorithm") == "SHA-256";
        const auto h = [&](const std::string& s) { return sha ? Sha256Hex(s) : Md5Hex(s); };
        const std::string ha1 = h(user + ":" + a.Param("realm") + ":" + password);
        const std::string ha2 = h("POST:" + a.Param("uri"));
        const std::string expected =
            h(ha1 + ":" + a.Param("nonce") + ":" + a.Param("nc") + ":" + a.Param("cnonce") + ":auth:" + ha2);
        // The realm is checked after the hash, so a response computed for another realm also fails
        // here.
        if (a.Param("response") != expected || a.Param("realm") != "fake")
            return false;
        if (a.Param("nonce") != nonce_) {
            stale = true;  // right password, old nonce
            return false;
        }
        // Counts accepted uses of the current nonce: with expireNonceAfter 2, the first two
        // requests pass and the third renews the nonce to "renewed1", resets the count and signals
        // stale.
        if (expireNonceAfter > 0 && ++nonceUses_ > expireNonceAfter) {
            nonce_ = "renewed" + std::to_string(++nonceSerial_);
            nonceUses_ = 0;
            stale = true;
            return false;
        }
        return true;
    }
    return false;
}

SoapHttpReply FakeOnvifDevice::Post(const SoapHttpRequest& request)
{
    // The lock covers requests_, the nonce state and the overrideReply call; an override that
    // calls Requests or Operations would lock the same non-recursive mutex a second time.
    std::lock_guard lock(mutex_);
    // Recorded before any check, so refused and malformed requests still appear in Requests.
    requests_.push_back(request);
    const std::string operation = OperationOf(request.Body);
    if (operation.empty())
        return Reply(400, "not xml");

    // GetSystemDateAndTime is answered without credentials unless timeNeedsLogin is set, so
    // clients can read the device clock before building a WS-Security token.
    const bool freeTime = operation == "GetSystemDateAndTime" && !timeNeedsLogin;
    if (!freeTime && login != Login::Anyone) {
        const bool wantsHttp = login == Login::HttpDigest || login == Login::HttpDigestAndWsse;
        if (wantsHttp) {
            bool stale = false;
            if (!CheckHttpDigest(request, stale)) {
                SoapHttpReply r = Reply(401, "");
                const std::string params =
                    "realm=\"fake\", qop=\"auth\", nonce=\"" + nonce_ + "\"" + (stale ? ", stale=true" : "");
                // MD5 is always offered first; SHA-256 follows it only when digestSha256 is set.
                r.WwwAuthenticate.push_back("Digest " + params + ", algorithm=MD5");
                if (digestSha256)
                    r.WwwAuthenticate.push_back("Digest " + params + ", algorithm=SHA-256");
                return r;
            }
        }
        // With HttpDigest alone the body token is not checked. HttpDigestAndWsse and WsseDigest
        // accept only digest tokens, WsseText accepts only text tokens, and WsseAny accepts both.
        const bool wsseOk =
            login == Login::HttpDigest ||
            CheckWsse(request.Body, login != Login::WsseText, login == Login::WsseText || login == Login::WsseAny);
        if (!wsseOk)
            return Reply(refusedStatus, NotAuthorizedFault());
    }
    // Consulted only after login succeeded; returning nullopt falls through to the canned answer.
    if (overrideReply) {
        if (auto r = overrideReply(operation))
            return *r;
    }
    return Answer(operation, request.Body);
}

SoapHttpReply FakeOnvifDevice::Answer(const std::string& operation, const std::string& body) const
{
    if (operation == "GetSystemDateAndTime") {
        // Reports the current time shifted by clockSkew, so a client that aligns itself to this
        // reply produces Created values the WS-Security check accepts.
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + clockSkew);
        std::tm tm{};
        gmtime_r(&now, &tm);
        // Numbers are not zero-padded: 9:05 is sent as Hour 9 and Minute 5.
        const auto n = [](int v) { return std::to_string(v); };
        return Reply(200,
                     ReplyEnvelope("<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>NTP"
                                   "</tt:DateTimeType><tt:UTCDateTime><tt:Time><tt:Hour>" +
                                   n(tm.tm_hour) + "</tt:Hour><tt:Minute>" + n(tm.tm_min) + "</tt:Minute><tt:Second>" +
                                   n(tm.tm_sec) + "</tt:Second></tt:Time><tt:Date><tt:Year>" + n(tm.tm_year + 1900) +
                                   "</tt:Year><tt:Month>" + n(tm.tm_mon + 1) + "</tt:Month><tt:Day>" + n(tm.tm_mday) +
                                   "</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime>"
                                   "</tds:GetSystemDateAndTimeResponse>"));
    }
    if (operation == "GetNetworkInterfaces") {
        return Reply(
            200, ReplyEnvelope("<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\">"
                               "<tt:Enabled>true</tt:Enabled><tt:Info><tt:Name>eth0</tt:Name>"
                               "<tt:HwAddress>00:40:8c:12:34:56</tt:HwAddress></tt:Info><tt:IPv4><tt:Enabled>true"
                               "</tt:Enabled><tt:Config><tt:Manual><tt:Address>127.0.0.1</tt:Address>"
                               "<tt:PrefixLength>8</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP>"
                               "</tt:Config></tt:IPv4></tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>"));
    }
    if (operation == "GetDeviceInformation") {
        return Reply(200, ReplyEnvelope("<tds:GetDeviceInformationResponse><tds:Manufacturer>Fake</tds:Manufacturer>"
                                        "<tds:Model>FK-100</tds:Model><tds:FirmwareVersion>1.2.3</tds:FirmwareVersion>"
                                        "<tds:SerialNumber>S1</tds:SerialNumber><tds:HardwareId>H1</tds:HardwareId>"
                                        "</tds:GetDeviceInformationResponse>"));
    }
    if (operation == "GetHostname") {
        return Reply(200,
                     ReplyEnvelope("<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>false</tt:FromDHCP>"
                                   "<tt:Name>fake-cam</tt:Name></tds:HostnameInformation></tds:GetHostnameResponse>"));
    }
    if (operation == "GetNetworkProtocols") {
        return Reply(200,
                     ReplyEnvelope("<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols><tt:Name>HTTP</tt:Name>"
                                   "<tt:Enabled>true</tt:Enabled><tt:Port>8080</tt:Port></tds:NetworkProtocols>"
                                   "<tds:NetworkProtocols><tt:Name>HTTPS</tt:Name><tt:Enabled>true</tt:Enabled>"
                                   "<tt:Port>443</tt:Port></tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>"));
    }
    if (operation == "SetNetworkInterfaces") {
        return Reply(200, ReplyEnvelope("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>true</tds:RebootNeeded>"
                                        "</tds:SetNetworkInterfacesResponse>"));
    }
    if (operation == "SystemReboot") {
        return Reply(200, ReplyEnvelope("<tds:SystemRebootResponse><tds:Message>Rebooting in 30 seconds</tds:Message>"
                                        "</tds:SystemRebootResponse>"));
    }
    if (operation == "SetSystemFactoryDefault") {
        (void)body;
        return Reply(200, ReplyEnvelope("<tds:SetSystemFactoryDefaultResponse/>"));
    }
    // Any operation not listed above gets a Receiver fault with subcode ter:ActionNotSupported and
    // status 400.
    return Reply(400, ReplyEnvelope("<s:Fault><s:Code><s:Value>s:Receiver</s:Value><s:Subcode><s:Value>"
                                    "ter:ActionNotSupported</s:Value></s:Subcode></s:Code><s:Reason><s:Text>"
                                    "not supported</s:Text></s:Reason></s:Fault>"));
}

}  // namespace orvane::test
