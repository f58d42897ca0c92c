/*
 * Maps a device family tag to the web probe it gets and an HTTP status to a check result, builds
 * the request paths with percent-encoded logins and setup codes, and formats the reason texts and
 * port numbers the probes write back. Each function depends only on its arguments, so the
 * functions can be called in any order and from any thread.
 */
#include "checking/ProbeRules.h"

#include "core/HardwareAddress.h"

namespace orvane {

WebProbeKind WebProbeFor(std::string_view modelType)
{
    if (modelType == family::LunModel || modelType == family::VekModel || modelType == family::VekModel2)
        return WebProbeKind::SystemNetwork;
    if (modelType == family::TorModel)
        return WebProbeKind::AdminNetwork;
    if (modelType == family::VekNModel)
        return WebProbeKind::SetupCode;
    return WebProbeKind::None;
}

DeviceStatus StatusForReply(int httpStatus)
{
    if (httpStatus == 200)
        return DeviceStatus::Connected;
    if (httpStatus == 401)
        return DeviceStatus::NeedLogin;
    return DeviceStatus::ConnectionFailed;
}

std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The cast keeps bytes above 0x7F in 0 to 255 rather than negative, so the range tests and
        // the nibble shifts below work on them too.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            // The high nibble comes first, then the low one: a space (0x20) becomes "%20" and '&'
            // (0x26) becomes "%26".
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string AdminNetworkPath(std::string_view user, std::string_view password)
{
    return "/admin/network.html?app=get&user=" + PercentEncode(user) + "&pwd=" + PercentEncode(password);
}

std::string SetupCodePath(std::string_view page, std::string_view code)
{
    return std::string(page) + "?setup_code=" + PercentEncode(code);
}

std::optional<std::string> HardwareAddressFromOnvif(std::string_view hwAddress)
{
    return IdentityHardwareAddress(hwAddress);
}

std::string TriedLoginsText(const CredentialList& offered, std::size_t first, std::size_t total)
{
    if (offered.empty())
        return "tried no login";
    std::string text = "tried";
    // With first = 2, total = 6 and three logins offered, the text ends in "(logins 3 to 5 of 6)":
    // first is counted from 0 and shown from 1.
    for (std::size_t i = 0; i < offered.size(); ++i)
        text += (i == 0 ? " " : ", ") + offered[i].userName;
    if (offered.size() == 1)
        return text + " (login " + std::to_string(first + 1) + " of " + std::to_string(total) + ")";
    return text + " (logins " + std::to_string(first + 1) + " to " + std::to_string(first + offered.size()) + " of " +
           std::to_string(total) + ")";
}

std::string WithheldLoginsText(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " site login" : " site logins") +
           " not sent: the device takes them only in clear text, which Settings (Checker/ClearTextLogins) do "
           "not allow for it";
}

std::uint16_t PortOf(std::int32_t port)
{
    // Zero, negative and oversized values such as 70000 all give 0, which WebClient::Send takes to
    // mean there is no port to ask.
    return port >= 1 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

}  // namespace orvane
