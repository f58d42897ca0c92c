// The client against scripted devices: how it logs in, how it reports failures, and
// how it is aborted from another thread.
#include "onvif/COnvifManage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "FakeOnvifDevice.h"
#include "onvif/SoapTransport.h"

namespace orvane {
namespace {

using test::FakeOnvifDevice;
using Login = FakeOnvifDevice::Login;
// No socket is opened at this address; the fake device in the client's transport answers every
// request.
constexpr const char* kUrl = "http://127.0.0.1:8080/onvif/device_service";

// The client owns its transport; the test keeps a pointer to look at what was sent.
struct Client {
    FakeOnvifDevice* device;
    std::unique_ptr<COnvifManage> onvif;
};

// setup configures the fake device before the client takes ownership of it. The raw pointer in
// Client stays valid only as long as onvif lives.
Client MakeClient(std::function<void(FakeOnvifDevice&)> setup = {})
{
    auto device = std::make_unique<FakeOnvifDevice>();
    if (setup)
        setup(*device);
    FakeOnvifDevice* raw = device.get();
    return {raw, std::make_unique<COnvifManage>(10, std::move(device))};
}

// Runs the four operations of a device check and expects the fake device's values.
void ExpectFullCheck(COnvifManage& onvif)
{
    // The four calls run on one session and keep their results. The final check reads interfaces
    // again after three more operations.
    const OnvifNetworkInterfacesResponse* interfaces = nullptr;
    ASSERT_EQ(onvif.GetNetworkInterfaces(interfaces), 0);
    ASSERT_NE(interfaces, nullptr);
    ASSERT_EQ(interfaces->NetworkInterfaces.size(), 1u);
    EXPECT_EQ(interfaces->NetworkInterfaces[0].Info->HwAddress, "00:40:8c:12:34:56");

    const OnvifDeviceInformationResponse* info = nullptr;
    ASSERT_EQ(onvif.GetDeviceInformation(info), 0);
    EXPECT_EQ(info->Model, "FK-100");
    EXPECT_EQ(info->FirmwareVersion, "1.2.3");

    const OnvifHostnameResponse* hostname = nullptr;
    ASSERT_EQ(onvif.GetHostname(hostname), 0);
    EXPECT_EQ(hostname->HostnameInformation->Name, "fake-cam");

    const OnvifNetworkProtocolsResponse* protocols = nullptr;
    ASSERT_EQ(onvif.GetNetworkProtocols(protocols), 0);
    ASSERT_EQ(protocols->NetworkProtocols.size(), 2u);
    EXPECT_EQ(protocols->NetworkProtocols[0].Port, std::vector<int>{8080});

    // Earlier responses stay valid while other operations run.
    EXPECT_EQ(interfaces->NetworkInterfaces[0].token, "eth0");
}

// skew shifts the fake device's clock, and sha256 asks for SHA-256 HTTP digest. expectedMethod is
// what LastAuthMethod must report after the full check.
struct LoginCase {
    const char* name;
    Login login;
    std::chrono::seconds skew;
    bool sha256;
    OnvifAuthMethod expectedMethod;
};

class LoginTest : public testing::TestWithParam<LoginCase> {};

// Each case runs twice on fresh devices. With the right password the full check must pass. With a
// wrong one every operation must return 10 and leave the response pointer null. The wrong-password
// device does not set sha256.
TEST_P(LoginTest, RightPasswordGivesValuesWrongPasswordGivesTen)
{
    const LoginCase& c = GetParam();
    {
        Client client = MakeClient([&](FakeOnvifDevice& d) {
            d.login = c.login;
            d.clockSkew = c.skew;
            d.digestSha256 = c.sha256;
        });
        ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
        ExpectFullCheck(*client.onvif);
        EXPECT_EQ(client.onvif->LastAuthMethod(), c.expectedMethod);
        // The first header of the last request must name SHA-256 as the digest algorithm.
        if (c.sha256) {
            const auto requests = client.device->Requests();
            ASSERT_FALSE(requests.back().Headers.empty());
            EXPECT_NE(requests.back().Headers[0].second.find("algorithm=SHA-256"), std::string::npos);
        }
    }
    {
        Client client = MakeClient([&](FakeOnvifDevice& d) {
            d.login = c.login;
            d.clockSkew = c.skew;
        });
        ASSERT_EQ(client.onvif->Open(kUrl, "admin", "wrong"), 0);
        const OnvifNetworkInterfacesResponse* interfaces = nullptr;
        EXPECT_EQ(client.onvif->GetNetworkInterfaces(interfaces), 10);
        EXPECT_EQ(interfaces, nullptr);
        const OnvifDeviceInformationResponse* info = nullptr;
        EXPECT_EQ(client.onvif->GetDeviceInformation(info), 10);
    }
}

// The lambda turns each case's name into the test name. The combined case has a 2-hour skew and
// expects HttpDigestWsse.
INSTANTIATE_TEST_SUITE_P(
    Devices, LoginTest,
    testing::Values(
        LoginCase{"WsseDigest", Login::WsseDigest, std::chrono::seconds(0), false, OnvifAuthMethod::WsseDigest},
        LoginCase{"ClockThreeHoursAhead", Login::WsseDigest, std::chrono::hours(3), false, OnvifAuthMethod::WsseDigest},
        LoginCase{"ClockFiveHoursBehind", Login::WsseDigest, -std::chrono::hours(5), false,
                  OnvifAuthMethod::WsseDigest},
        LoginCase{"WsseTextOnly", Login::WsseText, std::chrono::seconds(0), false, OnvifAuthMethod::WsseText},
        LoginCase{"HttpDigestMd5", Login::HttpDigest, std::chrono::seconds(0), false, OnvifAuthMethod::HttpDigest},
        LoginCase{"HttpDigestSha256", Login::HttpDigest, std::chrono::seconds(0), true, OnvifAuthMethod::HttpDigest},
        LoginCase{"HttpDigestAndWsse", Login::HttpDigestAndWsse, std::chrono::hours(2), false,
                  OnvifAuthMethod::HttpDigestWsse}),
    [](const testing::TestParamInfo<LoginCase>& p) { return std::string(p.param.name); });

// Once a login method has worked, later calls use it directly. On the WsseText device a repeat
// call adds exactly one request.
TEST(COnvifManage, MethodThatWorkedIsKeptForTheSession)
{
    Client client = MakeClient([](FakeOnvifDevice& d) { d.login = Login::WsseText; });
    ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
    const OnvifDeviceInformationResponse* info = nullptr;
    ASSERT_EQ(client.onvif->GetDeviceInformation(info), 0);
    const size_t before = client.device->Requests().size();
    ASSERT_EQ(client.onvif->GetDeviceInformation(info), 0);
    EXPECT_EQ(client.device->Requests().size(), before + 1);  // no digest attempt first any more

    Client http = MakeClient([](FakeOnvifDevice& d) { d.login = Login::HttpDigest; });
    ASSERT_EQ(http.onvif->Open(kUrl, "admin", "secret"), 0);
    ASSERT_EQ(http.onvif->GetDeviceInformation(info), 0);
    ASSERT_EQ(http.onvif->GetDeviceInformation(info), 0);
    const auto requests = http.device->Requests();
    // Open, one 401, the answer, then the second call straight with the next nonce count.
    ASSERT_EQ(requests.size(), 4u);
    // The fourth request belongs to the second call. It reuses the nonce from the earlier
    // challenge, so its nonce count is 00000002.
    EXPECT_NE(requests[3].Headers.at(0).second.find("nc=00000002"), std::string::npos);
}

// The device accepts both WS-Security forms, so the client must settle on the digest form. No
// request body may contain the plain password "secret".
TEST(COnvifManage, PasswordDigestIsTriedBeforePasswordText)
{
    Client client = MakeClient([](FakeOnvifDevice& d) { d.login = Login::WsseAny; });
    ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
    const OnvifHostnameResponse* hostname = nullptr;
    ASSERT_EQ(client.onvif->GetHostname(hostname), 0);
    EXPECT_EQ(client.onvif->LastAuthMethod(), OnvifAuthMethod::WsseDigest);
    for (const SoapHttpRequest& r : client.device->Requests())
        EXPECT_EQ(r.Body.find("secret"), std::string::npos);
}

// With expireNonceAfter set to 1, four calls in a row must all return 0. A stale nonce must be
// renewed, not reported as a refused login.
TEST(COnvifManage, StaleHttpDigestNonceIsRenewedWithoutRefusing)
{
    Client client = MakeClient([](FakeOnvifDevice& d) {
        d.login = Login::HttpDigest;
        d.expireNonceAfter = 1;
    });
    ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
    const OnvifDeviceInformationResponse* info = nullptr;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(client.onvif->GetDeviceInformation(info), 0) << i;
}

// −7 hours is −25200 seconds. ClockOffset must match it within 2 seconds, measured by a
// GetSystemDateAndTime that runs before the first real operation.
TEST(COnvifManage, FirstOperationMeasuresTheDeviceClock)
{
    Client client = MakeClient([](FakeOnvifDevice& d) { d.clockSkew = std::chrono::hours(-7); });
    ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
    EXPECT_TRUE(client.device->Operations().empty());  // Open contacts nobody
    const OnvifHostnameResponse* hostname = nullptr;
    ASSERT_EQ(client.onvif->GetHostname(hostname), 0);
    EXPECT_NEAR(static_cast<double>(client.onvif->ClockOffset().count()), -7 * 3600.0, 2.0);
    EXPECT_EQ(client.device->Operations(), (std::vector<std::string>{"GetSystemDateAndTime", "GetHostname"}));
    // The clock query carries no credentials.
    EXPECT_EQ(client.device->Requests()[0].Body.find("UsernameToken"), std::string::npos);
}

// Open must succeed even when the clock query itself needs a login. On the HTTP digest device,
// only two requests reach the device in total before GetDeviceInformation returns 0.
TEST(COnvifManage, DeviceThatWantsLoginForItsClockIsStillOpened)
{
    Client client = MakeClient([](FakeOnvifDevice& d) { d.timeNeedsLogin = true; });
    EXPECT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
    Client http = MakeClient([](FakeOnvifDevice& d) {
        d.timeNeedsLogin = true;
        d.login = Login::HttpDigest;
    });
    ASSERT_EQ(http.onvif->Open(kUrl, "admin", "secret"), 0);
    const OnvifDeviceInformationResponse* info = nullptr;
    EXPECT_EQ(http.onvif->GetDeviceInformation(info), 0);
    EXPECT_EQ(http.device->Requests().size(), 2u);  // the challenge of Open was answered at once
}

// Checks how the URL is split. The bracketed IPv6 host becomes "fd00::7", port 8443 is taken,
// https sets Tls, and the path keeps its query. The content type is SOAP 1.2 with the operation's
// action, and the time-out is the constructor's 10 seconds.
TEST(COnvifManage, RequestsAreSoap12PostsToTheServiceAddress)
{
    Client client = MakeClient();
    ASSERT_EQ(client.onvif->Open("https://[fd00::7]:8443/onvif/device_service?x=1", "admin", "secret"), 0);
    const OnvifHostnameResponse* hostname = nullptr;
    ASSERT_EQ(client.onvif->GetHostname(hostname), 0);
    const SoapHttpRequest r = client.device->Requests().back();
    EXPECT_EQ(r.Host, "fd00::7");
    EXPECT_EQ(r.Port, 8443);
    EXPECT_TRUE(r.Tls);
    EXPECT_EQ(r.Path, "/onvif/device_service?x=1");
    EXPECT_EQ(r.ContentType,
              "application/soap+xml; charset=utf-8; action=\"http://www.onvif.org/ver10/device/wsdl/GetHostname\"");
    EXPECT_EQ(r.Timeout, std::chrono::seconds(10));
    EXPECT_NE(r.Body.find("http://www.w3.org/2003/05/soap-envelope"), std::string::npos);
}

// Each failure maps to its own code. A 500 HTML page gives HttpError, and a 200 with non-XML, a
// cut envelope or the wrong response element gives MalformedReply. A Receiver fault gives Fault, a
// Sender fault saying "not implemented" gives NotSupported, and a 401 offering only Basic gives
// NotAuthorized.
TEST(COnvifManage, FailuresAreReportedAsDistinctCodes)
{
    struct Case {
        const char* name;
        std::optional<SoapHttpReply> reply;
        OnvifResult expected;
    };
    SoapHttpReply timedOut;
    timedOut.Outcome = TransportOutcome::TimedOut;
    SoapHttpReply unreachable;
    unreachable.Outcome = TransportOutcome::Unreachable;
    const std::vector<Case> cases = {
        {"time-out", timedOut, OnvifResult::TimedOut},
        {"unreachable", unreachable, OnvifResult::Unreachable},
        {"html error page", test::Reply(500, "<html><body>Internal error</body></html>"), OnvifResult::HttpError},
        {"not xml with 200", test::Reply(200, "OK"), OnvifResult::MalformedReply},
        {"truncated envelope", test::Reply(200, test::ReplyEnvelope("<tds:GetHostnameResponse>").substr(0, 150)),
         OnvifResult::MalformedReply},
        {"wrong response element", test::Reply(200, test::ReplyEnvelope("<tds:GetUsersResponse/>")),
         OnvifResult::MalformedReply},
        {"other fault",
         test::Reply(500, test::ReplyEnvelope("<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code>"
                                              "<s:Reason><s:Text>busy</s:Text></s:Reason></s:Fault>")),
         OnvifResult::Fault},
        {"not implemented",
         test::Reply(400,
                     test::ReplyEnvelope("<s:Fault><s:Code><s:Value>s:Sender</s:Value></s:Code><s:Reason><s:Text>"
                                         "Method 'tds:GetHostname' not implemented</s:Text></s:Reason></s:Fault>")),
         OnvifResult::NotSupported},
        {"401 with Basic only",
         [] {
             SoapHttpReply r = test::Reply(401, "");
             r.WwwAuthenticate.push_back("Basic realm=\"cam\"");
             return r;
         }(),
         OnvifResult::NotAuthorized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client = MakeClient([&](FakeOnvifDevice& d) {
            // Only GetHostname gets the scripted reply; the clock query gets the fake device's
            // normal answer. The lambda holds c by reference, which lasts because the client is
            // destroyed within the same iteration.
            d.overrideReply = [&](const std::string& op) -> std::optional<SoapHttpReply> {
                return op == "GetHostname" ? c.reply : std::nullopt;
            };
        });
        ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
        const OnvifHostnameResponse earlier;
        // The pointer starts non-null, so the EXPECT below proves a failed call resets it to null.
        const OnvifHostnameResponse* hostname = &earlier;
        EXPECT_EQ(client.onvif->GetHostname(hostname), ToInt(c.expected)) << ToString(c.expected);
        EXPECT_EQ(hostname, nullptr);
    }
}

TEST(COnvifManage, OpenFailsOnlyOnAnAddressThatIsNoneAndTheFirstCallWhenNothingAnswers)
{
    Client client = MakeClient();
    EXPECT_EQ(client.onvif->Open("http://", "admin", "secret"), ToInt(OnvifResult::InvalidAddress));
    EXPECT_EQ(client.onvif->Open("rtsp://10.0.0.1/stream", "admin", "secret"), ToInt(OnvifResult::InvalidAddress));
    const OnvifHostnameResponse* hostname = nullptr;
    EXPECT_EQ(client.onvif->GetHostname(hostname), ToInt(OnvifResult::NotOpened));

    Client down = MakeClient([](FakeOnvifDevice& d) {
        d.overrideReply = [](const std::string&) -> std::optional<SoapHttpReply> {
            SoapHttpReply r;
            r.Outcome = TransportOutcome::Unreachable;
            return r;
        };
    });
    EXPECT_EQ(down.onvif->Open(kUrl, "admin", "secret"), 0);
    EXPECT_EQ(down.onvif->GetHostname(hostname), ToInt(OnvifResult::Unreachable));

    // A web server that is no ONVIF service answers: the operations fail.
    Client web = MakeClient([](FakeOnvifDevice& d) {
        d.overrideReply = [](const std::string&) -> std::optional<SoapHttpReply> {
            return test::Reply(404, "Not Found");
        };
    });
    EXPECT_EQ(web.onvif->Open(kUrl, "admin", "secret"), 0);
    EXPECT_EQ(web.onvif->GetHostname(hostname), ToInt(OnvifResult::HttpError));
}

// With the fake device's defaults the reply sets rebootNeeded to true. The body must carry the
// token, a manual address with its prefix, and DHCP switched off.
TEST(COnvifManage, CommandsSendWhatTheDeviceNeeds)
{
    Client client = MakeClient();
    ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
    bool rebootNeeded = false;
    ASSERT_EQ(client.onvif->SetNetworkInterfaces("eth0", "192.168.1.77", 24, &rebootNeeded), 0);
    EXPECT_TRUE(rebootNeeded);
    const std::string set = client.device->Requests().back().Body;
    EXPECT_NE(set.find("<tds:InterfaceToken>eth0</tds:InterfaceToken>"), std::string::npos);
    EXPECT_NE(set.find("<tt:Manual><tt:Address>192.168.1.77</tt:Address><tt:PrefixLength>24</tt:PrefixLength>"),
              std::string::npos);
    EXPECT_NE(set.find("<tt:DHCP>false</tt:DHCP>"), std::string::npos);

    std::string message;
    ASSERT_EQ(client.onvif->SystemReboot(&message), 0);
    EXPECT_EQ(message, "Rebooting in 30 seconds");

    ASSERT_EQ(client.onvif->SetSystemFactoryDefault(COnvifManage::FactoryDefault::Soft), 0);
    EXPECT_NE(client.device->Requests().back().Body.find("<tds:FactoryDefault>Soft</tds:FactoryDefault>"),
              std::string::npos);
    ASSERT_EQ(client.onvif->SetSystemFactoryDefault(COnvifManage::FactoryDefault::Hard), 0);
    EXPECT_NE(client.device->Requests().back().Body.find("<tds:FactoryDefault>Hard</tds:FactoryDefault>"),
              std::string::npos);

    // Bad input is refused before anything is sent: an address with three parts, an octet of 256,
    // a trailing space, embedded markup, or a prefix of 0 or 33. An empty token is refused too.
    // The request count must stay unchanged.
    const size_t sent = client.device->Requests().size();
    for (const auto& [address, prefix] : std::vector<std::pair<std::string, int>>{{"192.168.1", 24},
                                                                                  {"192.168.1.256", 24},
                                                                                  {"1.2.3.4 ", 24},
                                                                                  {"1.2.3.4<x/>", 24},
                                                                                  {"10.0.0.1", 0},
                                                                                  {"10.0.0.1", 33}}) {
        EXPECT_EQ(client.onvif->SetNetworkInterfaces("eth0", address, prefix), ToInt(OnvifResult::InvalidArgument))
            << address;
    }
    EXPECT_EQ(client.onvif->SetNetworkInterfaces("", "10.0.0.1", 8), ToInt(OnvifResult::InvalidArgument));
    EXPECT_EQ(client.device->Requests().size(), sent);

    // The token is the device's own text and goes back escaped.
    ASSERT_EQ(client.onvif->SetNetworkInterfaces("a<&>b", "10.0.0.1", 8), 0);
    EXPECT_NE(client.device->Requests().back().Body.find("a&lt;&amp;&gt;b"), std::string::npos);
}

// Assigning looks up the interface that holds the old address and sets the new address with that
// interface's prefix, 8 here. It then reboots because the reply asks for it. Requests()[2] is the
// SetNetworkInterfaces, after the clock query and the lookup.
TEST(COnvifManage, AssignKeepsThePrefixAndRestartsWhenTheDeviceAsks)
{
    Client client = MakeClient();
    ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
    ASSERT_EQ(client.onvif->AssignIPv4Address("127.0.0.1", "127.0.0.9"), 0);
    EXPECT_EQ(client.device->Operations(), (std::vector<std::string>{"GetSystemDateAndTime", "GetNetworkInterfaces",
                                                                     "SetNetworkInterfaces", "SystemReboot"}));
    const std::string set = client.device->Requests()[2].Body;
    EXPECT_NE(set.find("<tds:InterfaceToken>eth0</tds:InterfaceToken>"), std::string::npos);
    EXPECT_NE(set.find("<tt:Address>127.0.0.9</tt:Address><tt:PrefixLength>8</tt:PrefixLength>"), std::string::npos);

    // No restart when the device takes the address at once; a refused login stops early.
    Client quick = MakeClient([](FakeOnvifDevice& d) {
        d.overrideReply = [](const std::string& op) -> std::optional<SoapHttpReply> {
            if (op != "SetNetworkInterfaces")
                return std::nullopt;
            return test::Reply(200, test::ReplyEnvelope("<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>false"
                                                        "</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>"));
        };
    });
    ASSERT_EQ(quick.onvif->Open(kUrl, "admin", "secret"), 0);
    // With RebootNeeded false in the reply, SetNetworkInterfaces is the last operation and no
    // SystemReboot follows.
    ASSERT_EQ(quick.onvif->AssignIPv4Address("192.0.2.1", "127.0.0.9"), 0);
    EXPECT_EQ(quick.device->Operations().back(), "SetNetworkInterfaces");
    Client refused = MakeClient();
    ASSERT_EQ(refused.onvif->Open(kUrl, "admin", "wrong"), 0);
    // A refused login returns 10 from the lookup. A three-part new address returns
    // InvalidArgument.
    EXPECT_EQ(refused.onvif->AssignIPv4Address("127.0.0.1", "127.0.0.9"), 10);
    EXPECT_EQ(refused.onvif->AssignIPv4Address("127.0.0.1", "127.0.0"), ToInt(OnvifResult::InvalidArgument));
}

// A device whose replies can be held back until the call is aborted (or until a
// generous safety limit, so that a lost abort fails the test instead of hanging it).
class BlockingTransport : public ISoapTransport {
public:
    // Every blockEvery-th request is held (0: none).
    explicit BlockingTransport(int blockEvery) : blockEvery_(blockEvery) {}

    // Every post gets a serial number and wakes WaitForPosts. While aborted_ is set, posts return
    // Aborted at once. With blockEvery_ 3, posts 3, 6, 9 and so on wait up to 5 seconds for Abort.
    // If none comes, they return a 200 reply that is not an envelope, so the test sees a failure
    // instead of hanging.
    SoapHttpReply Post(const SoapHttpRequest& request) override
    {
        std::unique_lock lock(mutex_);
        const int serial = ++posts_;
        entered_.notify_all();
        if (aborted_)
            return Aborted();
        if (blockEvery_ > 0 && serial % blockEvery_ == 0) {
            if (!cv_.wait_for(lock, std::chrono::seconds(5), [&] { return aborted_; }))
                return test::Reply(200, "late");
            return Aborted();
        }
        // The lock is released before the fake device works, so Abort and SetBlockEvery are never
        // kept waiting on an ordinary exchange.
        lock.unlock();
        return device_.Post(request);
    }
    // The flag stays set until Rearm. Posts that arrive in the meantime are aborted too, not only
    // the one that is held.
    void Abort() override
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        cv_.notify_all();
    }
    // Clears the abort so later posts get through again. The client calls this through
    // ISoapTransport; these tests never do.
    void Rearm() override
    {
        std::lock_guard lock(mutex_);
        aborted_ = false;
    }
    void SetBlockEvery(int n)
    {
        std::lock_guard lock(mutex_);
        blockEvery_ = n;
    }
    // Blocks without any limit until count posts have started.
    void WaitForPosts(int count)
    {
        std::unique_lock lock(mutex_);
        entered_.wait(lock, [&] { return posts_ >= count; });
    }

private:
    static SoapHttpReply Aborted()
    {
        SoapHttpReply r;
        r.Outcome = TransportOutcome::Aborted;
        return r;
    }

    // mutex_ guards blockEvery_, aborted_ and posts_. device_ is used outside the lock.
    std::mutex mutex_;
    std::condition_variable cv_, entered_;
    FakeOnvifDevice device_;
    int blockEvery_;
    bool aborted_ = false;
    int posts_ = 0;
};

// blockEvery 1 holds every post, so the first call is held in its first post, the clock query.
TEST(COnvifManage, CloseSocketAbortsTheCallInProgressOnly)
{
    auto transport = std::make_unique<BlockingTransport>(1);
    BlockingTransport* raw = transport.get();
    COnvifManage onvif(10, std::move(transport));

    ASSERT_EQ(onvif.Open(kUrl, "admin", "secret"), 0);
    auto open = std::async(std::launch::async, [&] {
        const OnvifDeviceInformationResponse* info = nullptr;
        return onvif.GetDeviceInformation(info);  // held in its first exchange, the clock query
    });
    raw->WaitForPosts(1);
    auto start = std::chrono::steady_clock::now();
    onvif.CloseSocket();
    ASSERT_EQ(open.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    EXPECT_EQ(open.get(), ToInt(OnvifResult::Aborted));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    raw->SetBlockEvery(0);
    // Blocking is off around Open and back on before the call.
    ASSERT_EQ(onvif.Open(kUrl, "admin", "secret"), 0);
    raw->SetBlockEvery(1);
    const OnvifDeviceInformationResponse* info = nullptr;
    auto call = std::async(std::launch::async, [&] { return onvif.GetDeviceInformation(info); });
    // A second Open starts a new session, so the next call asks for the clock again. That is post
    // 2, and it is the one held.
    raw->WaitForPosts(2);  // a new session asks the clock again: that is the call held
    start = std::chrono::steady_clock::now();
    onvif.CloseSocket();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    EXPECT_EQ(call.get(), ToInt(OnvifResult::Aborted));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    // The session goes on; a CloseSocket while no call runs changes nothing.
    raw->SetBlockEvery(0);
    // CloseSocket with no call running must not leave a pending abort behind: the next call must
    // still return 0 and the fake device's model.
    onvif.CloseSocket();
    ASSERT_EQ(onvif.GetDeviceInformation(info), 0);
    EXPECT_EQ(info->Model, "FK-100");
}

// After Close, the responses of earlier calls stay readable. Calls and even a new Open return
// NotOpened, and no further request reaches the device.
TEST(COnvifManage, CloseEndsTheSessionForGoodButKeepsResponses)
{
    Client client = MakeClient();
    ASSERT_EQ(client.onvif->Open(kUrl, "admin", "secret"), 0);
    const OnvifHostnameResponse* hostname = nullptr;
    ASSERT_EQ(client.onvif->GetHostname(hostname), 0);
    client.onvif->Close();
    // Another thread may still be reading what the last call returned.
    EXPECT_EQ(hostname->HostnameInformation->Name, "fake-cam");
    const size_t sent = client.device->Requests().size();
    const OnvifDeviceInformationResponse* info = nullptr;
    EXPECT_EQ(client.onvif->GetDeviceInformation(info), ToInt(OnvifResult::NotOpened));
    EXPECT_EQ(client.onvif->Open(kUrl, "admin", "secret"), ToInt(OnvifResult::NotOpened));
    EXPECT_EQ(client.device->Requests().size(), sent);
}

// Close at a random moment during a stream of calls, some of them held by the device:
// the call in flight returns promptly and no call that starts after Close gets through.
TEST(COnvifManage, CloseAtAnyMomentIsNeverLost)
{
    // The fixed seed makes the sequence of Close moments the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Every third post is held, so Close sometimes lands in a held exchange and sometimes
        // between calls.
        COnvifManage onvif(10, std::make_unique<BlockingTransport>(3));
        std::atomic<bool> closed{false};
        auto worker = std::async(std::launch::async, [&]() -> std::string {
            // Close may come before or during Open, so Aborted and NotOpened from Open count as a
            // clean end.
            if (const int r = onvif.Open(kUrl, "admin", "secret"); r != 0) {
                return r == ToInt(OnvifResult::Aborted) || r == ToInt(OnvifResult::NotOpened) ? "" : "open failed";
            }
            for (int i = 0; i < 100000; ++i) {
                // The flag is read before the call. A call that began before Close returned may
                // still succeed; one that began after must not.
                const bool closedBefore = closed;
                const OnvifHostnameResponse* hostname = nullptr;
                const int r = onvif.GetHostname(hostname);
                if (r == ToInt(OnvifResult::NotOpened))
                    return "";
                if (r == 0 && closedBefore)
                    return "a call started after Close got through";
                if (r != 0 && r != ToInt(OnvifResult::Aborted))
                    return std::string("unexpected ") + ToString(OnvifResult(r));
            }
            // Reached only if 100000 calls pass without NotOpened.
            return "Close never took effect";
        });
        // Waits between 0 and 2999 microseconds before closing.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const auto start = std::chrono::steady_clock::now();
        onvif.Close();
        // The flag is set only after Close returns, so a worker that reads true has started its
        // call after Close finished.
        closed = true;
        ASSERT_EQ(worker.wait_for(std::chrono::seconds(2)), std::future_status::ready);
        EXPECT_EQ(worker.get(), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

}  // namespace
}  // namespace orvane
