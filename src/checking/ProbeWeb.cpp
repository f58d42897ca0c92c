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
// A device that answered (200 or 401) is then asked for "/config.txt", with the
// login it accepted, whose key=value lines go to the configuration store. The probe
// writes back CheckStatus and ActiveIPIndex, and the login when the device took
// another one than the record's, and the reason (the request that decided, its
// outcome and the user name it carried), plus the network settings a network page
// listed. Between steps it ends without writing once the checker stops.

#include "checking/DeviceChecker.h"

#include <memory>
#include <optional>
#include <string_view>

#include "checking/CheckerSettings.h"
#include "checking/ProbeRegistration.h"
#include "checking/ProbeRules.h"
#include "core/KeyValueList.h"
#include "core/MorvexDeviceSpec.h"
#include "http/CHTTPRequest.h"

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

// One request of the probe to one of the record's addresses.
class WebClient {
public:
    WebClient(CHTTPRequest& request, const DeviceCommonInfo& record, Credential login, std::uint16_t port, bool tls)
        : request_(request), record_(record), login_(std::move(login)), port_(port), tls_(tls)
    {
    }

    void SetLogin(Credential login) { login_ = std::move(login); }

    // True when a reply was read; its status and body are then in the request.
    // Every request that went out becomes the reason (the last one decides).
    bool Send(std::int32_t addressIndex, std::string_view path, int method, std::string_view body,
              std::uint32_t timeoutMs)
    {
        const std::string host = record_.Address(addressIndex);
        // No address, or no usable port: nothing to ask, the same as no answer.
        if (host.empty() || port_ == 0)
            return false;
        const bool answered = request_.SendRequest(path, body.empty() ? nullptr : body.data(), host, port_,
                                                   static_cast<std::uint32_t>(body.size()), method,
                                                   login_.userName.c_str(), login_.password.c_str(), tls_, timeoutMs);
        // The query can carry the login or the setup code: it stays out of the reason.
        const std::string_view bare = path.substr(0, path.find('?'));
        reason_.Probe = std::string(tls_ ? "HTTPS " : "HTTP ") + (method == CHTTPRequest::kPost ? "POST " : "GET ") +
                        std::string(bare) + " at " + host + ":" + std::to_string(port_);
        reason_.Outcome = answered ? ReplyText(request_.StatusCode()) : FailureText(request_.LastError());
        reason_.UserName = login_.userName;
        if (answered)
            reason_.AnsweredAt = SecondsSinceEpoch();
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
        // The device serves no web interface at all.
        WriteBack(record, [&record](DeviceCommonInfo& fresh) {
            fresh.CheckStatus = DeviceStatus::ConnectionFailed;
            fresh.Reason.Probe = "its web interface";
            fresh.Reason.Outcome = "the device's search reply offers neither HTTP nor HTTPS";
            fresh.Reason.UserName = record.UserName;
        });
        return;
    }

    const WebProbeKind kind = WebProbeFor(record.ModelType);
    if (kind == WebProbeKind::None)
        return;

    const LoginOffer offer = CandidatesFor(record);
    const CredentialList& candidates = offer.logins;
    WebClient client(*request, record, candidates.front(), port, tls);
    DeviceStatus result = DeviceStatus::ConnectionFailed;
    std::int32_t activeIndex = DeviceCommonInfo::IP;
    std::size_t tried = 1;  // candidates offered so far
    DeviceDetails network = record.Details;

    switch (kind) {
    case WebProbeKind::SystemNetwork:
        for (std::int32_t index : {DeviceCommonInfo::IP, DeviceCommonInfo::WirelessIP, DeviceCommonInfo::ZeroConfIP}) {
            if (StopRequested())
                return;
            const DeviceStatus answer =
                client.Ask(index, kSystemNetworkPath, CHTTPRequest::kPost, kSystemNetworkBody, timeoutMs);
            if (answer != DeviceStatus::ConnectionFailed) {
                result = answer;
                activeIndex = index;
                break;
            }
        }
        // The other logins, at the address that refused the first.
        while (result == DeviceStatus::NeedLogin && tried < candidates.size()) {
            if (StopRequested())
                return;
            client.SetLogin(candidates[tried++]);
            const CheckReason refused = client.Reason();
            const DeviceStatus answer =
                client.Ask(activeIndex, kSystemNetworkPath, CHTTPRequest::kPost, kSystemNetworkBody, timeoutMs);
            if (answer == DeviceStatus::ConnectionFailed) {
                client.SetReason(refused);
                break;  // gone meanwhile: it stays as it answered last
            }
            result = answer;
        }
        if (result == DeviceStatus::Connected) {
            KeyValueList pairs;
            pairs.Parse(request->BodyView(), '\n');
            TakeNetworkSettings(pairs, network);
        }
        break;

    case WebProbeKind::AdminNetwork: {
        // This page checks the login carried in its query; a refused login is an
        // ordinary page whose pairs say "res=e".
        for (tried = 0; tried < candidates.size();) {
            if (StopRequested())
                return;
            const Credential& login = candidates[tried++];
            client.SetLogin(login);
            if (!client.Send(DeviceCommonInfo::IP, AdminNetworkPath(login.userName, login.password), CHTTPRequest::kGet,
                             {}, timeoutMs) ||
                request->StatusCode() != 200)
                break;
            KeyValueList pairs;
            pairs.Parse(request->BodyView(), '&');
            result = pairs.Get("res") == "e" ? DeviceStatus::NeedLogin : DeviceStatus::Connected;
            if (result == DeviceStatus::Connected) {
                TakeNetworkSettings(pairs, network);
                break;
            }
            client.LoginRefusedByPage();
        }
        break;
    }

    case WebProbeKind::SetupCode: {
        const std::string code = SetupCode();
        // The setup.cgi page is asked only when setup.php answered with another status;
        // `page` is then the page that answered.
        std::string_view page;
        const auto askPage = [&](std::int32_t index, std::string_view path) {
            page = path;
            if (!client.Send(index, SetupCodePath(path, code), CHTTPRequest::kGet, {}, kSetupCodeTimeoutMs))
                return std::optional<DeviceStatus>();
            return std::optional(StatusForReply(request->StatusCode()));
        };
        const auto askPair = [&](std::int32_t index) {
            const std::optional<DeviceStatus> answer = askPage(index, "/setup.php");
            if (!answer)
                return DeviceStatus::ConnectionFailed;
            if (*answer != DeviceStatus::ConnectionFailed)
                return *answer;
            return askPage(index, "/setup.cgi").value_or(DeviceStatus::ConnectionFailed);
        };
        // WirelessIP is never tried by this family.
        for (std::int32_t index : {DeviceCommonInfo::IP, DeviceCommonInfo::ZeroConfIP}) {
            if (StopRequested())
                return;
            const DeviceStatus answer = askPair(index);
            if (answer != DeviceStatus::ConnectionFailed) {
                result = answer;
                activeIndex = index;
                break;
            }
        }
        // The other logins, at the address and page that refused the first.
        while (result == DeviceStatus::NeedLogin && tried < candidates.size()) {
            if (StopRequested())
                return;
            client.SetLogin(candidates[tried++]);
            const CheckReason refused = client.Reason();
            const DeviceStatus answer = askPage(activeIndex, page).value_or(DeviceStatus::ConnectionFailed);
            if (answer == DeviceStatus::ConnectionFailed) {
                client.SetReason(refused);
                break;  // gone meanwhile: it stays as it answered last
            }
            result = answer;
        }
        break;
    }

    case WebProbeKind::None: return;
    }

    if (StopRequested())
        return;
    // The request that decided is the reason, not the configuration fetch after it.
    CheckReason reason = client.Reason();
    if (reason.Probe.empty()) {
        reason.Probe = "its web interface";
        reason.Outcome = "no address to ask";
        reason.UserName = record.UserName;
    }
    if (result == DeviceStatus::NeedLogin)
        reason.Outcome +=
            "; " +
            TriedLoginsText(CredentialList(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(tried)),
                            offer.first, offer.total);
    if (result != DeviceStatus::ConnectionFailed && configurationStore_ != nullptr) {
        // A failed fetch leaves the stored configuration as it was.
        if (client.Send(activeIndex, kConfigPath, CHTTPRequest::kGet, {}, timeoutMs) && request->StatusCode() == 200)
            configurationStore_->SetDeviceConfig(record.MAC, request->BodyView());
    }

    const Credential& used = candidates[tried - 1];
    const bool newLogin = result == DeviceStatus::Connected && !(used == Credential{record.UserName, record.Password});
    WriteBack(record, [&](DeviceCommonInfo& fresh) {
        fresh.CheckStatus = result;
        fresh.ActiveIPIndex = activeIndex;
        // A failure keeps the time of the last answer the device ever gave.
        const std::int64_t answeredAt = reason.AnsweredAt != 0 ? reason.AnsweredAt : fresh.Reason.AnsweredAt;
        fresh.Reason = reason;
        fresh.Reason.AnsweredAt = answeredAt;
        fresh.Details.SubnetMask = network.SubnetMask;
        fresh.Details.Gateway = network.Gateway;
        fresh.Details.DHCP = network.DHCP;
        if (reason.AnsweredAt != 0)
            fresh.Details.LastSeen = reason.AnsweredAt;
        // A login the user entered while the probe ran is theirs to keep.
        if (newLogin && fresh.UserName == record.UserName && fresh.Password == record.Password) {
            fresh.SetUserName(used.userName);
            fresh.SetPassword(used.password);
        }
    });
    if (result != DeviceStatus::ConnectionFailed)
        NoteLoginOutcome(record, tried,
                         result == DeviceStatus::Connected ? std::optional<Credential>(used) : std::nullopt,
                         record.MAC);
}

}  // namespace orvane
