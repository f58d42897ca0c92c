#pragma once

// A scripted ONVIF device behind the transport interface: checks logins the way real
// devices do and answers the device management operations from canned values.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "onvif/SoapTransport.h"

namespace orvane::test {

class FakeOnvifDevice : public ISoapTransport {
public:
    enum class Login { Anyone, WsseDigest, WsseText, WsseAny, HttpDigest, HttpDigestAndWsse };

    Login login = Login::WsseDigest;
    std::string user = "admin";
    std::string password = "secret";
    std::chrono::seconds clockSkew{0};
    bool timeNeedsLogin = false;  // answer GetSystemDateAndTime only after login
    bool digestSha256 = false;    // offer SHA-256 besides MD5
    int expireNonceAfter = 0;     // HTTP Digest: answer 401 stale=true after this many uses (0: never)
    int refusedStatus = 400;      // HTTP status of a NotAuthorized fault

    // Replaces the reply to one operation ("GetHostname") when set.
    std::function<std::optional<SoapHttpReply>(const std::string& operation)> overrideReply;

    SoapHttpReply Post(const SoapHttpRequest& request) override;
    void Abort() override;
    void Rearm() override;

    std::vector<SoapHttpRequest> Requests() const;
    std::vector<std::string> Operations() const;
    static std::string OperationOf(const std::string& body);

private:
    bool CheckWsse(const std::string& body, bool allowDigest, bool allowText) const;
    bool CheckHttpDigest(const SoapHttpRequest& request, bool& stale);
    SoapHttpReply Answer(const std::string& operation, const std::string& body) const;

    mutable std::mutex mutex_;
    std::vector<SoapHttpRequest> requests_;
    std::string nonce_ = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    int nonceUses_ = 0;
    int nonceSerial_ = 0;
};

// Builds a SOAP 1.2 reply envelope around body content (prefixes tds and tt declared).
std::string ReplyEnvelope(const std::string& body);
SoapHttpReply Reply(int status, const std::string& body);

}  // namespace orvane::test
