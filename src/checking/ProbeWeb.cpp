// The web probe: does one of the maker's devices answer on its web interface and
// accept the stored login, and on which of its three addresses?
//
// Each family asks for its own page (see WebProbeFor):
// - system-network (LunModel, VekModel, VekModel2): POST "/system/network.php" with
//   "app=get" to IP, then WirelessIP, then ZeroConfIP, until one answers 200 or 401;
// - admin-network (TorModel): GET "/admin/network.html" with the login in the query,
//   IP only; a 200 page holding "res=e" means the login was refused;
// - setup-code (VekNModel): GET "/setup.php" with the setup code, and "/setup.cgi"
//   when that page answers another status, to IP, then ZeroConfIP, 7 s each.
// A device of any family that refuses the first login offered (401, "res=e") is
// offered the next ones (CandidatesFor) at the address (and setup page) that answered.
//
// How a login travels: the device's own login (and the one remembered for it) as
// HTTP Basic, or in the query for the admin-network page, as the device takes it.
// Another login (a site login it has not taken) goes by HTTP Digest when the device's
// 401 offers a Digest challenge (a probe whose first login is such one asks without a
// login first, to get the challenge); in clear text only where LoginOffer::inClear
// allows it (the setting Checker/ClearTextLogins), else it is not sent at all and the
// reason says so.
//
// A device that answered (200 or 401) is then asked for "/config.txt", with the login
// it accepted, whose key=value lines go to the configuration store. The probe writes
// back CheckStatus and ActiveIPIndex, and the login when the device took another one
// than the record's, and the reason (the request that decided, its outcome and the
// user name it carried, plus the user names a refused check tried), plus the network
// settings a network page listed. Between steps it ends without writing once the
// checker stops.

#include "checking/DeviceChecker.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "checking/CheckerSettings.h"
#include "checking/ProbeRegistration.h"
#include "checking/ProbeRules.h"
#include "core/KeyValueList.h"
#include "core/MorvexDeviceSpec.h"
#include "http/CHTTPRequest.h"
#include "onvif/HttpDigest.h"
#include "onvif/OnvifCrypto.h"

namespace orvane {

namespace {

constexpr std::string_view kSystemNetworkPath = "/system/network.php";
constexpr std::string_view kSystemNetworkBody = "app=get";
constexpr std::string_view kConfigPath = "/config.txt";

// What a failed request ran into, in a user's words.
std::string FailureText(HttpError error)
{
    switch (error) {
    case HttpError::ConnectTimeout:
    case HttpError::ReceiveTimeout: return "timed out";
    case HttpError::Connect: return "connection refused";
    case HttpError::Tls: return "TLS failure (handshake or certificate)";
    default: return to_string(error);
    }
}

// What a reply said, in a user's words.
std::string ReplyText(int status)
{
    if (status == 401)
        return "login refused (HTTP 401)";
    if (status == 200)
        return "answered (HTTP 200)";
    return "HTTP " + std::to_string(status);
}

// How a request carries its login.
enum class LoginForm {
    None,    // no login (to get the device's challenge, or a page that needs none)
    Basic,   // HTTP Basic: the password in clear text
    Digest,  // HTTP Digest, answering the device's last challenge
};

// One request of the probe to one of the record's addresses.
class WebClient {
public:
    WebClient(CHTTPRequest& request, const DeviceCommonInfo& record, std::uint16_t port, bool tls)
        : request_(request), record_(record), port_(port), tls_(tls)
    {
    }

    void SetLogin(Credential login, LoginForm form)
    {
        login_ = std::move(login);
        form_ = form;
    }
    // Sets `login` in the strongest form the device offers: Digest when its last 401
    // offered a challenge, else Basic when `inClear` allows it. False: not to be sent.
    bool Offer(const Credential& login, bool inClear)
    {
        if (challenge_) {
            SetLogin(login, LoginForm::Digest);
            return true;
        }
        if (!inClear)
            return false;
        SetLogin(login, LoginForm::Basic);
        return true;
    }
    const Credential& Login() const { return login_; }
    LoginForm Form() const { return form_; }

    // True when a reply was read; its status and body are then in the request.
    // Every request that went out becomes the reason (the last one decides).
    bool Send(std::int32_t addressIndex, std::string_view path, int method, std::string_view body,
              std::uint32_t timeoutMs)
    {
        const std::string host = record_.Address(addressIndex);
        // No address, or no usable port: nothing to ask, the same as no answer.
        if (host.empty() || port_ == 0)
            return false;
        HttpRequestOptions options;
        const bool basic = form_ == LoginForm::Basic;
        if (form_ == LoginForm::Digest) {
            std::string authorization;
            if (const std::string random = RandomBytes(16); !random.empty())
                authorization = DigestAuthorization(*challenge_, login_.userName, login_.password,
                                                    method == CHTTPRequest::kPost ? "POST" : "GET", path, ++nonceCount_,
                                                    Md5Hex(random));
            // No random numbers, or a login the header cannot carry: nothing is sent.
            if (authorization.empty())
                return false;
            options.extraHeaders.emplace_back("Authorization", std::move(authorization));
        }
        const bool answered = request_.SendRequest(path, body.empty() ? nullptr : body.data(), host, port_,
                                                   static_cast<std::uint32_t>(body.size()), method,
                                                   basic ? login_.userName.c_str() : nullptr,
                                                   basic ? login_.password.c_str() : nullptr, tls_, timeoutMs, options);
        // The query can carry the login or the setup code: it stays out of the reason.
        const std::string_view bare = path.substr(0, path.find('?'));
        reason_.Probe = std::string(tls_ ? "HTTPS " : "HTTP ") + (method == CHTTPRequest::kPost ? "POST " : "GET ") +
                        std::string(bare) + " at " + host + ":" + std::to_string(port_);
        reason_.Outcome = answered ? ReplyText(request_.StatusCode()) : FailureText(request_.LastError());
        reason_.UserName = login_.userName;
        if (answered)
            reason_.AnsweredAt = SecondsSinceEpoch();
        if (answered && request_.StatusCode() == 401) {
            // A fresh challenge answers the next login; a device that stops offering
            // one gets no more Digest answers.
            challenge_ = ChooseDigestChallenge(ParseAuthChallenges(request_.HeaderValues("WWW-Authenticate")));
            nonceCount_ = 0;
        }
        return answered;
    }

    // Notes a refused login that the page's text, not its status, told of.
    void LoginRefusedByPage() { reason_.Outcome = "login refused (the page answered res=e)"; }
    const CheckReason& Reason() const { return reason_; }
    void SetReason(CheckReason reason) { reason_ = std::move(reason); }

    // The check result of one request.
    DeviceStatus Ask(std::int32_t addressIndex, std::string_view path, int method, std::string_view body,
                     std::uint32_t timeoutMs)
    {
        return Send(addressIndex, path, method, body, timeoutMs) ? StatusForReply(request_.StatusCode())
                                                                 : DeviceStatus::ConnectionFailed;
    }

    const CHTTPRequest& Request() const { return request_; }

private:
    CHTTPRequest& request_;
    const DeviceCommonInfo& record_;
    Credential login_;
    LoginForm form_ = LoginForm::None;
    std::optional<DigestChallenge> challenge_;
    std::uint32_t nonceCount_ = 0;
    std::uint16_t port_;
    bool tls_;
    CheckReason reason_;
};

// The network settings a network page lists, where it lists them.
void TakeNetworkSettings(const KeyValueList& pairs, DeviceDetails& details)
{
    if (const std::string mask = pairs.Get("net_mask"); !mask.empty())
        details.SubnetMask = mask;
    if (const std::string gateway = pairs.Get("net_gw"); !gateway.empty())
        details.Gateway = gateway;
    if (const std::string dhcp = pairs.Get("net_dhcp"); dhcp == "0" || dhcp == "1")
        details.DHCP = dhcp == "1" ? 1 : 0;
}

// One web probe under way: the logins of the offer and what the device answered so
// far. Each family's steps below move it on; ProbeWeb writes back what it ends with.
struct WebProbeRun {
    WebClient& client;
    const CHTTPRequest& request;
    const LoginOffer& offer;
    std::uint32_t timeoutMs;
    std::function<bool()> stopRequested;

    DeviceStatus result = DeviceStatus::ConnectionFailed;
    std::int32_t activeIndex = DeviceCommonInfo::IP;
    DeviceDetails network;
    // Logins of the offer passed (sent or withheld), the last one sent, the ones sent,
    // and how many were withheld because only clear text would carry them.
    std::size_t next = 0;
    std::optional<std::size_t> sent;
    CredentialList offered;
    std::size_t withheld = 0;

    void NoteSent(std::size_t index)
    {
        sent = index;
        offered.push_back(offer.logins[index]);
    }

    // The first request carries the first login where it may go as Basic; otherwise
    // it goes without one and its 401 brings the challenge the login then answers.
    void OfferFirst()
    {
        if (offer.inClear.front()) {
            client.SetLogin(offer.logins.front(), LoginForm::Basic);
            NoteSent(next++);
        }
    }

    // The next logins, each with `ask` (one request at the address that refused the
    // last), until one is accepted; a device gone meanwhile stays as it answered last.
    // False when the checker stops.
    bool OfferTheRest(const std::function<DeviceStatus()>& ask)
    {
        while (result == DeviceStatus::NeedLogin && next < offer.logins.size()) {
            if (stopRequested())
                return false;
            const std::size_t index = next++;
            if (!client.Offer(offer.logins[index], offer.inClear[index])) {
                ++withheld;
                continue;
            }
            const CheckReason refused = client.Reason();
            const DeviceStatus answer = ask();
            if (answer == DeviceStatus::ConnectionFailed) {
                client.SetReason(refused);
                break;
            }
            NoteSent(index);
            result = answer;
        }
        return true;
    }
};

// System-network families: the network page at IP, then WirelessIP, then ZeroConfIP.
// False when the checker stops.
bool ProbeSystemNetwork(WebProbeRun& run)
{
    run.OfferFirst();
    for (std::int32_t index : {DeviceCommonInfo::IP, DeviceCommonInfo::WirelessIP, DeviceCommonInfo::ZeroConfIP}) {
        if (run.stopRequested())
            return false;
        const DeviceStatus answer =
            run.client.Ask(index, kSystemNetworkPath, CHTTPRequest::kPost, kSystemNetworkBody, run.timeoutMs);
        if (answer != DeviceStatus::ConnectionFailed) {
            run.result = answer;
            run.activeIndex = index;
            break;
        }
    }
    if (!run.OfferTheRest([&run] {
            return run.client.Ask(run.activeIndex, kSystemNetworkPath, CHTTPRequest::kPost, kSystemNetworkBody,
                                  run.timeoutMs);
        }))
        return false;
    if (run.result == DeviceStatus::Connected) {
        KeyValueList pairs;
        pairs.Parse(run.request.BodyView(), '\n');
        TakeNetworkSettings(pairs, run.network);
    }
    return true;
}

// The admin-network family: this page checks the login carried in its query, in clear
// text, so a login goes only where it may. A refused login is an ordinary page whose
// pairs say "res=e". With no login to send, the page is asked without one, to see that
// it answers. False when the checker stops.
bool ProbeAdminNetwork(WebProbeRun& run)
{
    const CredentialList& candidates = run.offer.logins;
    while (run.next < candidates.size() || !run.sent) {
        if (run.stopRequested())
            return false;
        Credential login;
        if (run.next < candidates.size()) {
            const std::size_t index = run.next++;
            if (!run.offer.inClear[index]) {
                ++run.withheld;
                continue;
            }
            login = candidates[index];
            run.NoteSent(index);
        } else {
            run.sent = candidates.size();  // the request without a login
        }
        run.client.SetLogin(login, LoginForm::None);
        if (!run.client.Send(DeviceCommonInfo::IP, AdminNetworkPath(login.userName, login.password), CHTTPRequest::kGet,
                             {}, run.timeoutMs) ||
            run.request.StatusCode() != 200)
            break;
        KeyValueList pairs;
        pairs.Parse(run.request.BodyView(), '&');
        run.result = pairs.Get("res") == "e" ? DeviceStatus::NeedLogin : DeviceStatus::Connected;
        if (run.result == DeviceStatus::Connected) {
            TakeNetworkSettings(pairs, run.network);
            break;
        }
        run.client.LoginRefusedByPage();
    }
    if (run.sent == candidates.size())
        run.sent.reset();
    return true;
}

// The setup-code family: "/setup.php" with the setup code, and "/setup.cgi" when that
// page answered another status, at IP, then ZeroConfIP (never WirelessIP). False when
// the checker stops.
bool ProbeSetupCode(WebProbeRun& run, const std::string& code)
{
    run.OfferFirst();
    // `page` is the page that answered.
    std::string_view page;
    const auto askPage = [&](std::int32_t index, std::string_view path) {
        page = path;
        if (!run.client.Send(index, SetupCodePath(path, code), CHTTPRequest::kGet, {},
                             DeviceChecker::kSetupCodeTimeoutMs))
            return std::optional<DeviceStatus>();
        return std::optional(StatusForReply(run.request.StatusCode()));
    };
    const auto askPair = [&](std::int32_t index) {
        const std::optional<DeviceStatus> answer = askPage(index, "/setup.php");
        if (!answer)
            return DeviceStatus::ConnectionFailed;
        if (*answer != DeviceStatus::ConnectionFailed)
            return *answer;
        return askPage(index, "/setup.cgi").value_or(DeviceStatus::ConnectionFailed);
    };
    for (std::int32_t index : {DeviceCommonInfo::IP, DeviceCommonInfo::ZeroConfIP}) {
        if (run.stopRequested())
            return false;
        const DeviceStatus answer = askPair(index);
        if (answer != DeviceStatus::ConnectionFailed) {
            run.result = answer;
            run.activeIndex = index;
            break;
        }
    }
    return run.OfferTheRest([&] { return askPage(run.activeIndex, page).value_or(DeviceStatus::ConnectionFailed); });
}

}  // namespace

void DeviceChecker::ProbeWeb(const DeviceCommonInfo& record, std::uint32_t timeoutMs)
{
    auto request = std::make_unique<CHTTPRequest>();
    const Registration registration(*this, request.get());

    std::uint16_t port = 0;
    bool tls = false;
    if (record.HTTPSupport & 1u) {
        port = PortOf(record.HTTPPort);
    } else if (record.HTTPSupport & 2u) {
        port = PortOf(record.HTTPSPort);
        tls = true;
    } else {
        CheckReason reason;
        reason.Probe = "its web interface";
        reason.Outcome = "the device's search reply offers neither HTTP nor HTTPS";
        reason.UserName = record.UserName;
        WriteOutcome(record, DeviceStatus::ConnectionFailed, reason, std::nullopt);
        return;
    }

    const WebProbeKind kind = WebProbeFor(record.ModelType);
    if (kind == WebProbeKind::None)
        return;

    const LoginOffer offer = CandidatesFor(record);
    WebClient client(*request, record, port, tls);
    WebProbeRun run{client, *request, offer, timeoutMs, [this] { return StopRequested(); }};
    run.network = record.Details;
    bool finished = false;
    switch (kind) {
    case WebProbeKind::SystemNetwork: finished = ProbeSystemNetwork(run); break;
    case WebProbeKind::AdminNetwork: finished = ProbeAdminNetwork(run); break;
    case WebProbeKind::SetupCode: finished = ProbeSetupCode(run, SetupCode()); break;
    case WebProbeKind::None: break;
    }
    if (!finished || StopRequested())
        return;

    // The request that decided is the reason, not the configuration fetch after it.
    CheckReason reason = client.Reason();
    if (reason.Probe.empty()) {
        reason.Probe = "its web interface";
        reason.Outcome = "no address to ask";
        reason.UserName = record.UserName;
    }
    if (run.result == DeviceStatus::NeedLogin) {
        reason.Outcome += "; " + TriedLoginsText(run.offered, offer.first, offer.total);
        if (run.withheld > 0)
            reason.Outcome += "; " + WithheldLoginsText(run.withheld);
    }
    if (run.result != DeviceStatus::ConnectionFailed && configurationStore_ != nullptr) {
        // With the login (and its form) the device accepted; a failed fetch leaves the
        // stored configuration as it was.
        if (kind == WebProbeKind::AdminNetwork && run.sent)
            client.Offer(offer.logins[*run.sent], offer.inClear[*run.sent]);
        if (client.Send(run.activeIndex, kConfigPath, CHTTPRequest::kGet, {}, timeoutMs) &&
            request->StatusCode() == 200)
            configurationStore_->SetDeviceConfig(record.MAC, request->BodyView());
    }

    // A device that took no login at all keeps the record's.
    const std::optional<Credential> used = run.sent ? std::optional(offer.logins[*run.sent]) : std::nullopt;
    WriteOutcome(record, run.result, reason, run.result == DeviceStatus::Connected ? used : std::nullopt,
                 [&run](DeviceCommonInfo& fresh) {
                     fresh.ActiveIPIndex = run.activeIndex;
                     fresh.Details.SubnetMask = run.network.SubnetMask;
                     fresh.Details.Gateway = run.network.Gateway;
                     fresh.Details.DHCP = run.network.DHCP;
                 });
    if (run.result == DeviceStatus::Connected)
        NoteLoginOutcome(record, run.next, used.value_or(Credential{record.UserName, record.Password}), record.MAC);
    else if (run.result == DeviceStatus::NeedLogin)
        NoteLoginOutcome(record, run.next, std::nullopt, record.MAC);
}

}  // namespace orvane
