#pragma once

// The settings and firmware pages of one device's web interface:
//   GET/POST /cgi-bin/settings.cgi   key=value lines; a form of changes, all or nothing
//   POST /cgi-bin/upgrade.cgi        a firmware file, the device restarts into it
//   POST /recovery/firmware          the same through the device's boot loader
// Each request carries the device's login (HTTP Basic, as its web interface wants)
// over HTTP or HTTPS; devices present self-signed certificates, so none is checked.
//
// Threads: one thread at a time sends requests; Abort() may come from any other
// thread and makes the running request and every later one fail with Aborted.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/KeyValueList.h"
#include "http/CHTTPRequest.h"

namespace orvane {

struct DeviceLogin {
    std::string address;
    std::uint16_t port = 80;
    bool secure = false;
    std::string user;
    std::string password;
};

enum class DeviceReplyKind {
    Ok,            // 200 and "res=ok"
    Unreachable,   // no HTTP answer (connect, TLS, time-out)
    LoginRefused,  // 401
    Refused,       // the device said "res=e" (message holds its reason)
    NotSupported,  // 404/405: the device has no such page
    BadReply,      // any other answer
    Aborted,
};

struct DeviceReply {
    DeviceReplyKind kind = DeviceReplyKind::Unreachable;
    int status = 0;
    std::string message;  // the device's "msg", or why there was no answer
    KeyValueList values;  // the reply's lines, when Ok

    bool Ok() const { return kind == DeviceReplyKind::Ok; }
    // A value of the reply without the line's trailing CR or blanks.
    std::string Value(std::string_view key) const;
};

// One sentence for the user ("The device refused the login.").
std::string DescribeReply(const DeviceReply& reply);

using FormFields = std::vector<std::pair<std::string, std::string>>;

// "a=1&b=x%20y": UTF-8, every byte outside [A-Za-z0-9-._~] percent-encoded.
std::string FormEncode(const FormFields& fields);

class DeviceSettingsClient {
public:
    static constexpr std::uint32_t kDefaultTimeoutMs = 10000;
    enum class UploadTarget { Upgrade, Recovery };

    explicit DeviceSettingsClient(DeviceLogin login, std::uint32_t timeoutMs = kDefaultTimeoutMs);

    DeviceReply ReadSettings();
    DeviceReply WriteSettings(const FormFields& fields);
    // `timeoutMs` bounds each send and receive of the upload (a device may take a
    // while to check a large image before it answers).
    DeviceReply UploadFirmware(std::string_view file, UploadTarget target, std::uint32_t timeoutMs);

    // From any thread; final for this client.
    void Abort() { request_.AbortConnection(); }

    const DeviceLogin& Login() const { return login_; }
    void SetLogin(DeviceLogin login) { login_ = std::move(login); }

private:
    DeviceReply Send(std::string_view path, std::string_view body, int method, const std::string& contentType,
                     std::uint32_t timeoutMs);

    DeviceLogin login_;
    std::uint32_t timeoutMs_;
    CHTTPRequest request_;
};

}  // namespace orvane
