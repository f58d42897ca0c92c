/*
 * Talks to one device's ONVIF device service: it keeps the address from Open, builds SOAP requests
 * with the credentials in use, and reads each reply through an operation-specific parser. Each
 * operation goes through Exchange. Exchange asks for the device clock once per session, then loops
 * over send and reply, switching between WS-Security PasswordDigest, PasswordText, HTTP Digest and
 * both at once as the device refuses or challenges. Query wraps the read operations and keeps
 * their parsed replies in optional members. BeginCall and EndCall bracket each exchange under
 * abortMutex_, so CloseSocket and Close on another thread abort only a call that is really in
 * progress.
 */
#include "onvif/COnvifManage.h"

#include <algorithm>
#include <charconv>

#include "core/UrlParser.h"
#include "core/XmlText.h"
#include "onvif/HttpDigest.h"
#include "onvif/OnvifCrypto.h"
#include "onvif/OnvifParsers.h"
#include "onvif/SoapMessage.h"
#include "onvif/SoapTransport.h"

namespace orvane {
namespace {

// An operation needs at most: a 401 answered, a digest refused, PasswordText, a stale
// nonce renewed. The cap stops a device that keeps inventing new challenges.
constexpr int kMaxAttempts = 5;
// Size of the random WS-Security nonce and of the HTTP Digest client nonce (hex, so 32
// characters).
constexpr size_t kNonceBytes = 16;

// Two lowercase digits per byte, high half first: byte 0xAB gives "ab". An empty input gives an
// empty string, which BuildRequest treats as a failed RandomBytes.
std::string Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 0x0f]);
    }
    return hex;
}

bool IsDottedIPv4(std::string_view text)
{
    int parts = 0;
    while (true) {
        size_t digits = 0;
        unsigned value = 0;
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        text.remove_prefix(digits);
        if (++parts == 4)
            return text.empty();
        if (text.empty() || text.front() != '.')
            return false;
        text.remove_prefix(1);
    }
}

// A request the transport refuses counts as a bad argument and an oversized reply as a malformed
// one; any value outside the switch reads as Unreachable.
int ResultOf(TransportOutcome outcome)
{
    switch (outcome) {
    case TransportOutcome::Replied: return ToInt(OnvifResult::Ok);
    case TransportOutcome::Unreachable: return ToInt(OnvifResult::Unreachable);
    case TransportOutcome::TimedOut: return ToInt(OnvifResult::TimedOut);
    case TransportOutcome::Aborted: return ToInt(OnvifResult::Aborted);
    case TransportOutcome::Refused: return ToInt(OnvifResult::InvalidArgument);
    case TransportOutcome::Oversized: return ToInt(OnvifResult::MalformedReply);
    }
    return ToInt(OnvifResult::Unreachable);
}

}  // namespace

const char* ToString(OnvifResult result)
{
    switch (result) {
    case OnvifResult::Ok: return "Ok";
    case OnvifResult::NotOpened: return "NotOpened";
    case OnvifResult::InvalidAddress: return "InvalidAddress";
    case OnvifResult::Unreachable: return "Unreachable";
    case OnvifResult::TimedOut: return "TimedOut";
    case OnvifResult::Aborted: return "Aborted";
    case OnvifResult::HttpError: return "HttpError";
    case OnvifResult::MalformedReply: return "MalformedReply";
    case OnvifResult::Fault: return "Fault";
    case OnvifResult::NotSupported: return "NotSupported";
    case OnvifResult::NotAuthorized: return "NotAuthorized";
    case OnvifResult::InvalidArgument: return "InvalidArgument";
    }
    return "Unknown";
}

// The default transport speaks HTTP(S).
COnvifManage::COnvifManage(int timeoutSeconds) : COnvifManage(timeoutSeconds, MakeHttpSoapTransport()) {}

// Clamped first: timeoutSeconds 0 or -5 becomes 1 second, stored as 1000 ms.
COnvifManage::COnvifManage(int timeoutSeconds, std::unique_ptr<ISoapTransport> transport)
    : transport_(std::move(transport)), timeout_(std::chrono::seconds(std::max(timeoutSeconds, 1)))
{
}

COnvifManage::~COnvifManage() = default;

int COnvifManage::Open(const std::string& url, const std::string& user, const std::string& password, const char*, int,
                       const char*, const char*)
{
    // Cleared before any check, so a failed Open leaves no earlier session usable.
    opened_ = false;
    {
        std::lock_guard lock(abortMutex_);
        if (closed_)
            return ToInt(OnvifResult::NotOpened);
    }
    ParsedUrl parsed;
    if (!ParseUrl(url, parsed) || parsed.isRtsp)
        return ToInt(OnvifResult::InvalidAddress);
    host_ = parsed.host;
    port_ = parsed.port;
    path_ = parsed.query.empty() ? parsed.path : parsed.path + "?" + parsed.query;
    tls_ = parsed.isHttps;
    user_ = user;
    password_ = password;
    // Authentication state from an earlier session is dropped, so each device is measured and
    // logged in afresh; passwordTextAllowed_ alone is kept.
    clockOffset_ = std::chrono::seconds(0);
    clockAsked_ = false;
    useWsse_ = true;
    wsseText_ = false;
    httpDigest_.reset();
    nonceCount_ = 0;
    lastAuth_ = OnvifAuthMethod::None;
    opened_ = true;
    return ToInt(OnvifResult::Ok);
}

int COnvifManage::AskClock()
{
    // The clock is the one thing a device tells before login; a PasswordDigest is
    // stamped with it, so a device whose clock is off still accepts us.
    OnvifSystemDateAndTimeResponse time;
    // The device's time is compared with the midpoint of the round trip. Asked at 10:00:00 and
    // answered at 10:00:02 with 10:05:01, the midpoint is 10:00:01 and the offset 300 s.
    const auto asked = std::chrono::system_clock::now();
    int replyStatus = 0;
    const int result = Exchange(
        "GetSystemDateAndTime", "<tds:GetSystemDateAndTime/>",
        [&](std::string_view body) { return ParseSystemDateAndTimeReply(body, time); }, true, &replyStatus);
    if (result == ToInt(OnvifResult::Ok) && time.UTCDateTime) {
        const auto now = std::chrono::system_clock::now();
        const auto midpoint = asked + (now - asked) / 2;
        clockOffset_ = std::chrono::round<std::chrono::seconds>(*time.UTCDateTime - midpoint);
    }
    // Any HTTP answer means the service was reached; a refused or faulted clock query
    // is normal for devices that want a login for everything.
    if (replyStatus == 0)
        return result == ToInt(OnvifResult::Ok) ? ToInt(OnvifResult::MalformedReply) : result;
    // Set even when the reply had no UTC time, so the offset stays 0 and the clock is not asked
    // again this session.
    clockAsked_ = true;
    return ToInt(OnvifResult::Ok);
}

bool COnvifManage::BeginCall()
{
    // Rearming under the same lock as Close means a Close before this point makes the call fail
    // here, and an abort after it hits the armed transport.
    std::lock_guard lock(abortMutex_);
    if (closed_)
        return false;
    busy_ = true;
    transport_->Rearm();
    return true;
}

void COnvifManage::EndCall()
{
    std::lock_guard lock(abortMutex_);
    busy_ = false;
}

void COnvifManage::CloseSocket()
{
    // Abort only flags the transport and shuts its socket; it never blocks.
    std::lock_guard lock(abortMutex_);
    // busy_ keeps an abort between calls from landing on the next call.
    if (busy_)
        transport_->Abort();
}

void COnvifManage::Close()
{
    std::lock_guard lock(abortMutex_);
    // closed_ is never cleared, so BeginCall and Open refuse from now on.
    closed_ = true;
    transport_->Abort();
}

int COnvifManage::BuildRequest(std::string_view operation, const std::string& body, bool anonymous,
                               SoapHttpRequest& request)
{
    request.Host = host_;
    request.Port = port_;
    request.Path = path_;
    request.Tls = tls_;
    request.Timeout = timeout_;
    request.ContentType = SoapContentType(operation);

    std::string header;
    // WS-Security goes only with credentials, for a named user, and while HTTP Digest has not
    // taken over alone.
    if (!anonymous && useWsse_ && !user_.empty()) {
        WsUsernameToken token{user_, password_, wsseText_ ? WsPasswordType::Text : WsPasswordType::Digest, {}, {}};
        if (!wsseText_) {
            token.Nonce = RandomBytes(kNonceBytes);
            if (token.Nonce.empty())
                return ToInt(OnvifResult::InvalidArgument);
            // Stamped in the device's time, using the offset AskClock measured; PasswordText
            // carries neither nonce nor timestamp.
            token.Created = FormatXsdDateTime(std::chrono::system_clock::now() + clockOffset_);
        }
        header = SecurityHeader(token);
    }
    // HTTP Digest may ride along with the WS-Security header; nonceCount_ counts requests under
    // the current challenge and restarts at 1 after a new one.
    if (!anonymous && httpDigest_) {
        const std::string clientNonce = Hex(RandomBytes(kNonceBytes));
        if (clientNonce.empty())
            return ToInt(OnvifResult::InvalidArgument);
        std::string authorization =
            DigestAuthorization(*httpDigest_, user_, password_, "POST", path_, ++nonceCount_, clientNonce);
        if (authorization.empty())
            return ToInt(OnvifResult::InvalidArgument);
        request.Headers.emplace_back("Authorization", std::move(authorization));
    }
    request.Body = SoapEnvelope(header, body);
    return ToInt(OnvifResult::Ok);
}

int COnvifManage::Exchange(std::string_view operation, const std::string& body, const ReplyParser& parse,
                           bool anonymous, int* replyStatus)
{
    // Order per call: clock (once per session), arm the transport, then up to kMaxAttempts
    // requests. AskClock itself calls this with anonymous set, so it never recurses.
    if (!opened_)
        return ToInt(OnvifResult::NotOpened);
    // The session's first exchange: Open only keeps the address, so an unreachable
    // device shows here, as the failure of the first operation.
    if (!anonymous && !clockAsked_) {
        if (const int asked = AskClock(); asked != ToInt(OnvifResult::Ok))
            return asked;
    }
    if (!BeginCall())
        return ToInt(OnvifResult::NotOpened);
    // EndCall runs on every return below, so busy_ never stays set after the call.
    struct CallScope {
        COnvifManage& self;
        ~CallScope() { self.EndCall(); }
    } scope{*this};

    // A refused login must not leave the session on a weaker method than it started with.
    const bool startWsse = useWsse_;
    const bool startText = wsseText_;
    const auto refused = [&] {
        useWsse_ = startWsse;
        wsseText_ = startText;
        return ToInt(OnvifResult::NotAuthorized);
    };

    // Each fallback is tried at most once per call; a challenge kept from an earlier call does not
    // count as challengeFromThisCall.
    bool challengeFromThisCall = false;
    bool triedText = false;
    bool triedBoth = false;
    // A possible run: PasswordDigest gets a NotAuthorized fault; PasswordText gets 401 with a
    // challenge; HTTP Digest alone gets NotAuthorized; HTTP Digest with PasswordDigest succeeds,
    // on the fourth attempt.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        SoapHttpRequest request;
        if (const int built = BuildRequest(operation, body, anonymous, request); built != 0)
            return built;
        const SoapHttpReply reply = transport_->Post(request);
        if (reply.Outcome != TransportOutcome::Replied)
            return ResultOf(reply.Outcome);
        if (replyStatus)
            *replyStatus = reply.Status;

        if (reply.Status == 401) {
            // HTTP Digest: answer a fresh challenge once; a second 401 refuses the login
            // unless it only says our nonce went stale.
            const auto challenge = ChooseDigestChallenge(ParseAuthChallenges(reply.WwwAuthenticate));
            // A 401 with no usable Digest challenge, or a second non-stale one in this call,
            // refuses; a stale one is answered again with a fresh nonce count.
            if (!challenge || (challengeFromThisCall && !challenge->Stale))
                return refused();
            httpDigest_ = std::make_unique<DigestChallenge>(*challenge);
            nonceCount_ = 0;
            challengeFromThisCall = true;
            // HTTP Digest takes over from WS-Security; devices that want both say so with
            // a NotAuthorized fault, handled below.
            useWsse_ = false;
            // Even here the challenge is kept and useWsse_ cleared, so the next call with
            // credentials starts with HTTP Digest.
            if (anonymous)
                return ToInt(OnvifResult::NotAuthorized);
            continue;
        }

        const SoapReplyStatus status = parse(reply.Body);
        if (status.Kind == SoapReplyKind::Response) {
            // Recorded from the flags the successful request was built with.
            const bool wsse = !anonymous && useWsse_ && !user_.empty();
            if (httpDigest_ && !anonymous) {
                lastAuth_ = wsse ? OnvifAuthMethod::HttpDigestWsse : OnvifAuthMethod::HttpDigest;
            } else if (wsse) {
                lastAuth_ = wsseText_ ? OnvifAuthMethod::WsseText : OnvifAuthMethod::WsseDigest;
            } else {
                lastAuth_ = OnvifAuthMethod::None;
            }
            return ToInt(OnvifResult::Ok);
        }
        if (status.Kind == SoapReplyKind::Fault) {
            if (!status.Fault.IsNotAuthorized()) {
                return ToInt(status.Fault.IsNotSupported() ? OnvifResult::NotSupported : OnvifResult::Fault);
            }
            if (anonymous || user_.empty())
                return ToInt(OnvifResult::NotAuthorized);
            // First fallback for a refused PasswordDigest, only when allowed and only once per
            // call.
            if (useWsse_ && !wsseText_ && !triedText && passwordTextAllowed_) {
                // Some devices know only PasswordText.
                wsseText_ = true;
                triedText = true;
                continue;
            }
            // Second fallback: with HTTP Digest alone refused, send WS-Security PasswordDigest as
            // well, once.
            if (!useWsse_ && httpDigest_ && !triedBoth) {
                useWsse_ = true;
                wsseText_ = false;
                triedBoth = true;
                continue;
            }
            // Refusal restores the WS-Security flags; httpDigest_ stays.
            return refused();
        }
        // A reply that is neither response nor fault: with a 2xx status the body is malformed,
        // otherwise the status itself is the error.
        return ToInt(reply.Status >= 200 && reply.Status < 300 ? OnvifResult::MalformedReply : OnvifResult::HttpError);
    }
    // Five rounds of challenges or fallbacks without an answer end as a refusal.
    return refused();
}

template <class Response, class Parser>
int COnvifManage::Query(std::string_view operation, Parser parser, std::optional<Response>& store,
                        const Response*& response)
{
    // Cleared up front, so after a failure the old reply is gone and response is null.
    response = nullptr;
    store.reset();
    Response parsed;
    const std::string body = "<tds:" + std::string(operation) + "/>";
    const int result = Exchange(
        operation, body, [&](std::string_view reply) { return parser(reply, parsed); }, false, nullptr);
    if (result == ToInt(OnvifResult::Ok)) {
        // The pointer handed out refers into the member optional and stays valid until this
        // operation runs again.
        store = std::move(parsed);
        response = &*store;
    }
    return result;
}

int COnvifManage::GetNetworkInterfaces(const OnvifNetworkInterfacesResponse*& response)
{
    // The operation name doubles as the empty request element, "<tds:GetNetworkInterfaces/>".
    return Query("GetNetworkInterfaces", ParseNetworkInterfacesReply, interfaces_, response);
}

int COnvifManage::GetDeviceInformation(const OnvifDeviceInformationResponse*& response)
{
    return Query("GetDeviceInformation", ParseDeviceInformationReply, information_, response);
}

int COnvifManage::GetHostname(const OnvifHostnameResponse*& response)
{
    return Query("GetHostname", ParseHostnameReply, hostname_, response);
}

int COnvifManage::GetNetworkProtocols(const OnvifNetworkProtocolsResponse*& response)
{
    return Query("GetNetworkProtocols", ParseNetworkProtocolsReply, protocols_, response);
}

int COnvifManage::SetNetworkInterfaces(const std::string& interfaceToken, const std::string& ipv4Address,
                                       int prefixLength, bool* rebootNeeded)
{
    // Cleared first, so it reads false after any failure.
    if (rebootNeeded)
        *rebootNeeded = false;
    if (interfaceToken.empty() || !IsDottedIPv4(ipv4Address) || prefixLength < 1 || prefixLength > 32) {
        return ToInt(OnvifResult::InvalidArgument);
    }
    // The token is escaped; the address goes in as is, since IsDottedIPv4 lets through only digits
    // and dots.
    const std::string body = "<tds:SetNetworkInterfaces><tds:InterfaceToken>" + XmlEscape(interfaceToken) +
                             "</tds:InterfaceToken><tds:NetworkInterface><tt:Enabled>true</tt:Enabled><tt:IPv4>"
                             "<tt:Enabled>true</tt:Enabled><tt:Manual><tt:Address>" +
                             ipv4Address + "</tt:Address><tt:PrefixLength>" + std::to_string(prefixLength) +
                             "</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></tt:IPv4></tds:NetworkInterface>"
                             "</tds:SetNetworkInterfaces>";
    OnvifSetNetworkInterfacesResponse parsed;
    const int result = Exchange(
        "SetNetworkInterfaces", body,
        [&](std::string_view reply) { return ParseSetNetworkInterfacesReply(reply, parsed); }, false, nullptr);
    if (result == ToInt(OnvifResult::Ok) && rebootNeeded)
        *rebootNeeded = parsed.RebootNeeded;
    return result;
}

int COnvifManage::SetNetworkDefaultGateway(const std::string& ipv4Gateway)
{
    // Checked before sending; the reply must carry an empty SetNetworkDefaultGatewayResponse.
    if (!IsDottedIPv4(ipv4Gateway))
        return ToInt(OnvifResult::InvalidArgument);
    const std::string body = "<tds:SetNetworkDefaultGateway><tds:IPv4Address>" + ipv4Gateway +
                             "</tds:IPv4Address></tds:SetNetworkDefaultGateway>";
    return Exchange(
        "SetNetworkDefaultGateway", body,
        [](std::string_view reply) { return ParseEmptyReply(reply, "SetNetworkDefaultGatewayResponse"); }, false,
        nullptr);
}

int COnvifManage::AssignIPv4Address(const std::string& currentAddress, const std::string& newAddress)
{
    if (!IsDottedIPv4(newAddress))
        return ToInt(OnvifResult::InvalidArgument);
    const OnvifNetworkInterfacesResponse* interfaces = nullptr;
    if (const int result = GetNetworkInterfaces(interfaces); result != 0)
        return result;
    // nic points into interfaces_, which SetNetworkInterfaces does not touch, so it stays valid
    // below.
    const OnvifNetworkInterface* nic = interfaces->FindByIPv4(currentAddress);
    if (!nic && !interfaces->NetworkInterfaces.empty())
        nic = &interfaces->NetworkInterfaces.front();
    if (!nic || nic->token.empty())
        return ToInt(OnvifResult::MalformedReply);

    int prefixLength = 0;
    if (nic->IPv4) {
        const OnvifIPv4Configuration& c = *nic->IPv4;
        std::vector<OnvifPrefixedAddress> known = c.Manual;
        if (c.FromDHCP)
            known.push_back(*c.FromDHCP);
        for (const OnvifPrefixedAddress& a : known) {
            if (a.Address == currentAddress || prefixLength == 0)
                prefixLength = a.PrefixLength;
            if (a.Address == currentAddress)
                break;
        }
    }
    if (prefixLength < 1 || prefixLength > 32)
        prefixLength = 24;

    bool rebootNeeded = false;
    if (const int result = SetNetworkInterfaces(nic->token, newAddress, prefixLength, &rebootNeeded); result != 0) {
        return result;
    }
    // When a reboot is needed, its result is returned, even though the new address was already
    // accepted.
    return rebootNeeded ? SystemReboot() : ToInt(OnvifResult::Ok);
}

int COnvifManage::SystemReboot(std::string* message)
{
    // Cleared first, so it stays empty after a failure.
    if (message)
        message->clear();
    OnvifSystemRebootResponse parsed;
    const int result = Exchange(
        "SystemReboot", "<tds:SystemReboot/>",
        [&](std::string_view reply) { return ParseSystemRebootReply(reply, parsed); }, false, nullptr);
    if (result == ToInt(OnvifResult::Ok) && message)
        *message = parsed.Message;
    return result;
}

int COnvifManage::SetSystemFactoryDefault(FactoryDefault type)
{
    // Any value other than Hard sends Soft.
    const std::string body = std::string("<tds:SetSystemFactoryDefault><tds:FactoryDefault>") +
                             (type == FactoryDefault::Hard ? "Hard" : "Soft") +
                             "</tds:FactoryDefault></tds:SetSystemFactoryDefault>";
    return Exchange(
        "SetSystemFactoryDefault", body,
        [](std::string_view reply) { return ParseEmptyReply(reply, "SetSystemFactoryDefaultResponse"); }, false,
        nullptr);
}

}  // namespace orvane
