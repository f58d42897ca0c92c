#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace orvane {

// Building SOAP 1.2 requests for the ONVIF device service, with an optional
// WS-Security UsernameToken in the header.

inline constexpr std::string_view kOnvifDeviceNamespace = "http://www.onvif.org/ver10/device/wsdl";

enum class WsPasswordType { Digest, Text };

struct WsUsernameToken {
    std::string Username;
    std::string Password;
    WsPasswordType Type = WsPasswordType::Digest;
    std::string Nonce;    // raw bytes; sent Base64-encoded with a digest
    std::string Created;  // xsd:dateTime in UTC, in the device's clock
};

// "2024-01-20T21:10:00.000Z".
std::string FormatXsdDateTime(std::chrono::system_clock::time_point time);

// Base64(SHA-1(nonce + created + password)), the UsernameToken password digest.
std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password);

// The wsse:Security header element for the token. With Text the password goes in
// clear and no nonce or time is sent.
std::string SecurityHeader(const WsUsernameToken& token);

// A whole envelope: the header element (may be empty) and the body's content, which
// may use the prefixes tds (device service) and tt (ONVIF schema).
std::string SoapEnvelope(std::string_view header, std::string_view body);

// The Content-Type header value for a device service operation ("GetHostname").
std::string SoapContentType(std::string_view operation);

}  // namespace orvane
