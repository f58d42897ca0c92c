/*
 * Talks to a device's web interface. It reads settings, writes them as a form post, and uploads
 * firmware to either the normal upgrade path or the recovery path. Every call goes through Send,
 * which makes one HTTP request with the stored login and turns the outcome into a DeviceReply.
 * Transport failures become Unreachable, or Aborted when the request was aborted, each with a
 * short reason. Otherwise the status code and the body's "res" and "msg" entries decide the kind.
 * DescribeReply turns a reply into one sentence for the user.
 */
#include "batch/DeviceSettingsClient.h"

namespace orvane {

namespace {

constexpr std::string_view kSettingsPath = "/cgi-bin/settings.cgi";
constexpr std::string_view kUpgradePath = "/cgi-bin/upgrade.cgi";
constexpr std::string_view kRecoveryPath = "/recovery/firmware";

// Device texts are short lines; a reason longer than this is cut for the user.
constexpr std::size_t kMaxMessage = 200;

// Removes only trailing carriage returns and spaces, so a value ending in CR still compares equal
// to "ok" or "e".
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Both timeouts share one text. Any other error, Aborted included, gives the generic "connection
// failed".
const char* Reason(HttpError error)
{
    switch (error) {
    case HttpError::Resolve: return "unknown address";
    case HttpError::Connect: return "connection refused";
    case HttpError::ConnectTimeout:
    case HttpError::ReceiveTimeout: return "no answer in time";
    case HttpError::Tls: return "secure connection failed";
    case HttpError::TooLarge: return "answer too large";
    default: return "connection failed";
    }
}

}  // namespace

std::string DeviceReply::Value(std::string_view key) const
{
    return Trimmed(values.Get(key));
}

std::string DescribeReply(const DeviceReply& reply)
{
    switch (reply.kind) {
    case DeviceReplyKind::Ok: return "Done.";
    case DeviceReplyKind::Unreachable:
        // A reason is added in parentheses when there is one, e.g. "The device does not answer (no
        // answer in time)."
        return "The device does not answer" + (reply.message.empty() ? std::string(".") : " (" + reply.message + ").");
    case DeviceReplyKind::LoginRefused: return "The device refused the login.";
    case DeviceReplyKind::Refused:
        return "The device refused: " + (reply.message.empty() ? std::string("no reason given") : reply.message) + ".";
    case DeviceReplyKind::NotSupported: return "The device does not offer this through its web interface.";
    case DeviceReplyKind::BadReply:
        return "The device gave an unexpected answer (HTTP " + std::to_string(reply.status) + ").";
    case DeviceReplyKind::Aborted: return "Stopped.";
    }
    // Reached only for a value outside the enumeration, which yields an empty text.
    return {};
}

// Letters, digits and "-._~" are kept; every other byte becomes %XX in uppercase hex. For example,
// "a b&c" becomes "a%20b%26c", and a space is never written as "+".
std::string FormEncode(const FormFields& fields)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    const auto encode = [&](std::string_view text) {
        for (char c : text) {
            const unsigned char byte = static_cast<unsigned char>(c);
            if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                byte == '-' || byte == '.' || byte == '_' || byte == '~') {
                out.push_back(c);
            } else {
                out.push_back('%');
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 0x0F]);
            }
        }
    };
    // Pairs are joined with "&" in the given order, and duplicate keys are all kept.
    for (const auto& [key, value] : fields) {
        if (!out.empty())
            out.push_back('&');
        encode(key);
        out.push_back('=');
        encode(value);
    }
    return out;
}

// A timeout of 0 selects kDefaultTimeoutMs.
DeviceSettingsClient::DeviceSettingsClient(DeviceLogin login, std::uint32_t timeoutMs)
    : login_(std::move(login)), timeoutMs_(timeoutMs == 0 ? kDefaultTimeoutMs : timeoutMs)
{
}

DeviceReply DeviceSettingsClient::ReadSettings()
{
    return Send(kSettingsPath, {}, CHTTPRequest::kGet, {}, timeoutMs_);
}

DeviceReply DeviceSettingsClient::WriteSettings(const FormFields& fields)
{
    // "app=set" always comes first, ahead of the caller's fields.
    FormFields form{{"app", "set"}};
    form.insert(form.end(), fields.begin(), fields.end());
    return Send(kSettingsPath, FormEncode(form), CHTTPRequest::kPost, {}, timeoutMs_);
}

DeviceReply DeviceSettingsClient::UploadFirmware(std::string_view file, UploadTarget target, std::uint32_t timeoutMs)
{
    // The firmware bytes are sent as the raw body. A timeout of 0 falls back to the client's own
    // timeout.
    return Send(target == UploadTarget::Recovery ? kRecoveryPath : kUpgradePath, file, CHTTPRequest::kPost,
                "application/octet-stream", timeoutMs == 0 ? timeoutMs_ : timeoutMs);
}

DeviceReply DeviceSettingsClient::Send(std::string_view path, std::string_view body, int method,
                                       const std::string& contentType, std::uint32_t timeoutMs)
{
    DeviceReply reply;
    HttpRequestOptions options;
    options.contentType = contentType;
    // An empty body is passed as a null pointer; the body length is narrowed to 32 bits.
    const bool answered = request_.SendRequest(path, body.empty() ? nullptr : body.data(), login_.address, login_.port,
                                               static_cast<std::uint32_t>(body.size()), method, login_.user.c_str(),
                                               login_.password.c_str(), login_.secure, timeoutMs, options);
    // The status is recorded even when the request failed.
    reply.status = request_.StatusCode();
    if (!answered) {
        reply.kind =
            request_.LastError() == HttpError::Aborted ? DeviceReplyKind::Aborted : DeviceReplyKind::Unreachable;
        reply.message = Reason(request_.LastError());
        return reply;
    }
    KeyValueList values;
    // The body is split into entries at newlines, and "msg" and "res" are read from them.
    values.Parse(request_.BodyView(), '\n');
    std::string message = Trimmed(values.Get("msg"));
    // Device reasons are cut to kMaxMessage bytes, e.g. a 250-byte reason keeps its first 200.
    if (message.size() > kMaxMessage)
        message.resize(kMaxMessage);
    const std::string result = Trimmed(values.Get("res"));
    // The order matters. 401 wins even if the body says ok; 404 and 405 come next; res "e" means
    // Refused at any status. Ok needs both status 200 and res "ok", so a 500 with res "ok" is
    // BadReply. Values are kept only for Ok.
    if (reply.status == 401) {
        reply.kind = DeviceReplyKind::LoginRefused;
    } else if (reply.status == 404 || reply.status == 405) {
        reply.kind = DeviceReplyKind::NotSupported;
    } else if (result == "e") {
        reply.kind = DeviceReplyKind::Refused;
        reply.message = std::move(message);
    } else if (reply.status == 200 && result == "ok") {
        reply.kind = DeviceReplyKind::Ok;
        reply.values = std::move(values);
    } else {
        reply.kind = DeviceReplyKind::BadReply;
    }
    return reply;
}

}  // namespace orvane
