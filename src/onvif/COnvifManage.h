#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "onvif/OnvifMediaResponses.h"
#include "onvif/OnvifResponses.h"
#include "onvif/OnvifResult.h"

namespace orvane {

class ISoapTransport;
struct SoapReplyStatus;
struct SoapHttpRequest;
struct DigestChallenge;

// How the last successful call logged in (for diagnostics and tests).
enum class OnvifAuthMethod {
    None,            // no credentials were needed or none were given
    WsseDigest,      // WS-Security UsernameToken, PasswordDigest
    WsseText,        // WS-Security UsernameToken, PasswordText
    HttpDigest,      // HTTP Digest
    HttpDigestWsse,  // both at once, for devices that demand both
};

// Client of one device's ONVIF device management service (SOAP 1.2 over HTTP or HTTPS).
//
// Open keeps the service address and credentials and sends nothing; the first
// operation of the session asks the device for its clock (so an unreachable device
// fails there), and each operation logs in the way the device accepts: WS-Security PasswordDigest
// stamped with the device's clock (so a device hours off still accepts it), then
// PasswordText when the digest is refused, and HTTP Digest (SHA-256 or MD5) whenever
// the device answers 401 with a Digest challenge. The method that worked is kept for
// the rest of the session. Every operation returns 0 on success, 10 when the device
// refused the credentials, and another OnvifResult value for every other failure.
//
// Response objects belong to the client: a pointer handed out stays valid until the
// same operation is called again or the client is destroyed (Close keeps them).
//
// Threads: one thread at a time calls Open and the operations; CloseSocket and Close
// may be called from any other thread at any time to abort a call in progress, which
// then returns Aborted within a second. The destructor must not race with a call.
class COnvifManage {
public:
    enum class FactoryDefault { Soft, Hard };

    // timeoutSeconds: time-out of each HTTP exchange (connect, send, receive); values
    // below 1 mean 1.
    explicit COnvifManage(int timeoutSeconds);
    // For tests: talks through the given transport instead of HTTP.
    COnvifManage(int timeoutSeconds, std::unique_ptr<ISoapTransport> transport);
    ~COnvifManage();
    COnvifManage(const COnvifManage&) = delete;
    COnvifManage& operator=(const COnvifManage&) = delete;

    // url: the device service address ("http://10.0.0.7/onvif/device_service", https and
    // bracketed IPv6 hosts accepted). Returns 0 when it is one (InvalidAddress when not);
    // the device is not contacted until the first operation. The last four arguments are
    // accepted for callers written against the maker's library and ignored.
    int Open(const std::string& url, const std::string& user, const std::string& password, const char* text4 = nullptr,
             int number5 = 8080, const char* text6 = nullptr, const char* text7 = nullptr);

    // Whether the login may go as a WS-Security PasswordText (the password in clear
    // text) when the device refuses the PasswordDigest; true until set, kept across Open.
    // HTTP Digest and PasswordDigest are used either way.
    void SetPasswordTextAllowed(bool allowed) { passwordTextAllowed_ = allowed; }

    // Each sets response to the client-owned reply on success, to null otherwise.
    int GetNetworkInterfaces(const OnvifNetworkInterfacesResponse*& response);
    int GetDeviceInformation(const OnvifDeviceInformationResponse*& response);
    int GetHostname(const OnvifHostnameResponse*& response);
    int GetNetworkProtocols(const OnvifNetworkProtocolsResponse*& response);

    // Gives the interface a fixed IPv4 address (DHCP off). interfaceToken names the
    // interface (OnvifNetworkInterface::token); prefixLength 1 to 32. rebootNeeded, when
    // given, receives the device's answer whether it must restart to use the address.
    int SetNetworkInterfaces(const std::string& interfaceToken, const std::string& ipv4Address, int prefixLength,
                             bool* rebootNeeded = nullptr);
    // Address assignment in one call: finds the interface that holds currentAddress (else
    // the first one), keeps the prefix length it has there (24 when the device gives
    // none), sets newAddress with SetNetworkInterfaces and restarts the device when it
    // answers that it needs a restart to use the address.
    int AssignIPv4Address(const std::string& currentAddress, const std::string& newAddress);
    // message, when given, receives the device's text ("Rebooting in 90 seconds").
    int SystemReboot(std::string* message = nullptr);
    // Soft keeps the network settings, Hard restores everything.
    int SetSystemFactoryDefault(FactoryDefault type);

    // Host name and DHCP for the remote setup (OnvifMedia.cpp).
    int SetHostname(const std::string& name);
    int SetNetworkInterfacesDhcp(const std::string& interfaceToken, bool* rebootNeeded = nullptr);
    // The IPv4 default gateway (dotted); sent before the address changes, while the
    // device still answers where the session reaches it.
    int SetNetworkDefaultGateway(const std::string& ipv4Gateway);

    // Media service (OnvifMedia.cpp). Its path is asked of the device with GetCapabilities
    // once per session; the calls go to that path on the host and port the session was
    // opened with, since devices behind an address translation name themselves wrongly.
    int GetProfiles(const OnvifProfilesResponse*& response);
    // uri: where the device serves a still picture of the profile's video.
    int GetSnapshotUri(const std::string& profileToken, std::string& uri);

    // Aborts the call in progress, if any; the session stays usable.
    void CloseSocket();
    // Aborts the call in progress and ends the session for good: every later call,
    // Open included, returns NotOpened. (Final, so that a Close racing with the start of
    // a call can never be undone by it.)
    void Close();

    // The device's clock minus ours, as measured by the session's first operation (0
    // before it, and when the device did not say).
    std::chrono::seconds ClockOffset() const { return clockOffset_; }
    OnvifAuthMethod LastAuthMethod() const { return lastAuth_; }

private:
    using ReplyParser = std::function<SoapReplyStatus(std::string_view body)>;

    // One operation: sends it, answers authentication challenges, parses the reply.
    // anonymous sends no credentials (the clock query of Open).
    // replyStatus, when given, receives the HTTP status of the last reply (0: none).
    int Exchange(std::string_view operation, const std::string& body, const ReplyParser& parse, bool anonymous,
                 int* replyStatus);
    template <class Response, class Parser>
    int Query(std::string_view operation, Parser parser, std::optional<Response>& store, const Response*& response);
    int BuildRequest(std::string_view operation, const std::string& body, bool anonymous, SoapHttpRequest& request);
    // GetSystemDateAndTime, without credentials: sets clockOffset_; 0 when the device
    // answered at all (a fault or a refusal included), else why it did not.
    int AskClock();
    bool BeginCall();
    void EndCall();

    std::unique_ptr<ISoapTransport> transport_;
    std::chrono::milliseconds timeout_;

    // Session, touched by the calling thread only.
    bool opened_ = false;
    std::string host_;
    uint16_t port_ = 80;
    std::string path_;
    bool tls_ = false;
    std::string user_;
    std::string password_;
    std::chrono::seconds clockOffset_{0};
    bool clockAsked_ = false;
    bool useWsse_ = true;
    bool wsseText_ = false;
    bool passwordTextAllowed_ = true;
    std::unique_ptr<DigestChallenge> httpDigest_;
    uint32_t nonceCount_ = 0;
    OnvifAuthMethod lastAuth_ = OnvifAuthMethod::None;

    // Shared with CloseSocket and Close; the lock makes "closed, or aborted after the
    // call armed the transport" exact, so no abort is lost.
    std::mutex abortMutex_;
    bool closed_ = false;
    bool busy_ = false;

    std::optional<OnvifNetworkInterfacesResponse> interfaces_;
    std::optional<OnvifDeviceInformationResponse> information_;
    std::optional<OnvifHostnameResponse> hostname_;
    std::optional<OnvifNetworkProtocolsResponse> protocols_;

    // Media service: its path, and the session (host, port, device path) it was asked in.
    int MediaExchange(std::string_view operation, const std::string& body, const ReplyParser& parse);
    std::string mediaPath_;
    std::string mediaPathSession_;
    std::optional<OnvifProfilesResponse> profiles_;
};

}  // namespace orvane
