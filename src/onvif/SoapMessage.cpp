/*
 * Builds the parts of an ONVIF device-service SOAP 1.2 request: the envelope, the Content-Type
 * that carries the action, and the WS-Security UsernameToken header with its password digest.
 * SecurityHeader writes s:mustUnderstand and relies on the s prefix that SoapEnvelope declares, so
 * its output is valid only as SoapEnvelope's header. The digest is computed over the same Created
 * text that the header sends, which lets the device recompute it.
 */
#include "onvif/SoapMessage.h"

#include <cstdio>
#include <ctime>

#include "core/XmlText.h"
#include "onvif/OnvifCrypto.h"
#include "platform/CalendarTime.h"

namespace orvane {
namespace {

constexpr std::string_view kWsseNamespace =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr std::string_view kWsuNamespace =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr std::string_view kTokenProfile =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0";
constexpr std::string_view kMessageSecurity =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0";

}  // namespace

std::string FormatXsdDateTime(std::chrono::system_clock::time_point time)
{
    // Flooring to milliseconds and then to seconds keeps the fraction between 0 and 999 even
    // before the epoch; a time 12.3456 s into a minute is written with seconds 12 and fraction
    // 345.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(time);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm tm{};
    platform::UtcFields(t, tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>((millis - seconds).count()));
    return text;
}

// The nonce is joined as raw bytes, not in its Base64 form, and created must be the exact text
// sent in wsu:Created, because the device repeats this computation over what it receives.
std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password)
{
    std::string joined;
    joined.reserve(nonce.size() + created.size() + password.size());
    joined.append(nonce).append(created).append(password);
    return Base64Encode(Sha1(joined));
}

// The username, Created and a clear password are XML-escaped. The digest and the Base64 nonce are
// not, since Base64 output holds no character that XML treats specially.
std::string SecurityHeader(const WsUsernameToken& token)
{
    std::string h;
    h += "<wsse:Security s:mustUnderstand=\"1\" xmlns:wsse=\"";
    h += kWsseNamespace;
    h += "\" xmlns:wsu=\"";
    h += kWsuNamespace;
    h += "\"><wsse:UsernameToken><wsse:Username>";
    h += XmlEscape(token.Username);
    h += "</wsse:Username>";
    if (token.Type == WsPasswordType::Digest) {
        h += "<wsse:Password Type=\"";
        h += kTokenProfile;
        h += "#PasswordDigest\">";
        h += PasswordDigest(token.Nonce, token.Created, token.Password);
        h += "</wsse:Password><wsse:Nonce EncodingType=\"";
        h += kMessageSecurity;
        h += "#Base64Binary\">";
        h += Base64Encode(token.Nonce);
        h += "</wsse:Nonce><wsu:Created>";
        h += XmlEscape(token.Created);
        h += "</wsu:Created>";
    } else {
        h += "<wsse:Password Type=\"";
        h += kTokenProfile;
        h += "#PasswordText\">";
        h += XmlEscape(token.Password);
        h += "</wsse:Password>";
    }
    h += "</wsse:UsernameToken></wsse:Security>";
    return h;
}

// The 512 reserved bytes cover the fixed markup around header and body. An empty header leaves out
// the Header element entirely.
std::string SoapEnvelope(std::string_view header, std::string_view body)
{
    std::string e;
    e.reserve(512 + header.size() + body.size());
    e += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tds=\"";
    e += kOnvifDeviceNamespace;
    e += "\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">";
    if (!header.empty()) {
        e += "<s:Header>";
        e += header;
        e += "</s:Header>";
    }
    e += "<s:Body>";
    e += body;
    e += "</s:Body></s:Envelope>";
    return e;
}

// For "GetHostname", the quoted action is the device namespace followed by "/GetHostname".
std::string SoapContentType(std::string_view operation)
{
    std::string type = "application/soap+xml; charset=utf-8; action=\"";
    type += kOnvifDeviceNamespace;
    type += "/";
    type += operation;
    type += "\"";
    return type;
}

}  // namespace orvane
