/*
 * Provides two setup backends behind IDeviceSetupBackend, one speaking the maker's settings
 * protocol through DeviceSettingsClient and one speaking ONVIF through COnvifManage, plus the
 * check the dialog runs before writing. Read fills DeviceSetupValues from the device; Write sends
 * only what differs between before and after, then points later calls at the device's new address
 * when a fixed address changed. Abort may be called from another thread to stop a pending call.
 * Netmasks convert between dotted form and prefix length through PrefixOf and MaskOf.
 */
#include "DeviceSetupBackend.h"

#include <mutex>

#include "core/UrlParser.h"
#include "onvif/COnvifManage.h"
#include "search/DiscoveryTargets.h"

namespace orvane {

namespace {

// Accepts a single label: 1 to 63 ASCII letters, digits and hyphens, no hyphen at either end; a
// dot fails, so a full domain name is refused.
bool IsHostName(const std::string& name)
{
    if (name.empty() || name.size() > 63 || name.front() == '-' || name.back() == '-')
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

int PrefixOf(const std::string& mask)
{
    std::uint32_t bits = 0;
    if (!ParseIpv4Address(mask, bits) || bits == 0 || ((~bits) & (~bits + 1)) != 0)
        return -1;
    int prefix = 0;
    for (; bits & 0x80000000u; bits <<= 1)
        ++prefix;
    return prefix;
}

std::string MaskOf(int prefix)
{
    if (prefix <= 0 || prefix > 32)
        return {};
    // 32 is apart because shifting a 32-bit value by 32 is undefined in C++; for 24, 0xFFFFFFFF >>
    // 24 is 0xFF, complemented 0xFFFFFF00, formatted 255.255.255.0. Other out-of-range prefixes
    // give an empty string.
    return FormatIpv4Address(prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix));
}

class MakerSetupBackend final : public IDeviceSetupBackend {
public:
    MakerSetupBackend(DeviceLogin login, bool tryOtherScheme)
        : client_(std::make_unique<DeviceSettingsClient>(std::move(login))), tryOtherScheme_(tryOtherScheme)
    {
    }

    bool Read(DeviceSetupValues& values, std::string& error) override
    {
        DeviceReply reply = client_->ReadSettings();
        // An unreachable device gets one retry with the secure flag flipped on a fresh client;
        // clearing tryOtherScheme_ makes this happen at most once per backend.
        if (reply.kind == DeviceReplyKind::Unreachable && tryOtherScheme_) {
            tryOtherScheme_ = false;
            DeviceLogin other = client_->Login();
            other.secure = !other.secure;
            // Replace swaps under lock_, so a concurrent Abort either reaches the old client or
            // the new one is aborted on arrival.
            Replace(std::make_unique<DeviceSettingsClient>(other));
            reply = client_->ReadSettings();
        }
        if (!reply.Ok()) {
            error = DescribeReply(reply);
            return false;
        }
        // After any successful read the scheme is settled and later reads no longer switch.
        tryOtherScheme_ = false;
        // Reset first, so nothing from an earlier read remains.
        values = DeviceSetupValues();
        values.identity = {{"Model", reply.Value("model")},
                           {"Firmware", reply.Value("fw_ver")},
                           {"MAC address", reply.Value("mac")},
                           {"HTTP port", reply.Value("http_port")},
                           {"HTTPS port", reply.Value("https_port")}};
        values.hostName = reply.Value("host_name");
        values.cameraName = reply.Value("cam_name");
        // Only the exact text "1" counts as DHCP on.
        values.dhcp = reply.Value("net_dhcp") == "1";
        values.address = reply.Value("net_ip");
        values.netmask = reply.Value("net_mask");
        values.gateway = reply.Value("net_gw");
        return true;
    }

    bool Write(const DeviceSetupValues& before, const DeviceSetupValues& after, std::string& error) override
    {
        FormFields fields;
        // Each field goes out only when its value changed.
        if (after.hostName != before.hostName)
            fields.emplace_back("host_name", after.hostName);
        if (after.cameraName != before.cameraName)
            fields.emplace_back("cam_name", after.cameraName);
        if (after.dhcp != before.dhcp)
            fields.emplace_back("net_dhcp", after.dhcp ? "1" : "0");
        // With DHCP on, the fixed address fields are not sent, even if edited.
        if (!after.dhcp) {
            if (after.address != before.address)
                fields.emplace_back("net_ip", after.address);
            if (after.netmask != before.netmask)
                fields.emplace_back("net_mask", after.netmask);
            if (after.gateway != before.gateway)
                fields.emplace_back("net_gw", after.gateway);
        }
        // Nothing to send counts as success without contacting the device.
        if (fields.empty())
            return true;
        const DeviceReply reply = client_->WriteSettings(fields);
        if (!reply.Ok()) {
            error = DescribeReply(reply);
            return false;
        }
        // Later reads follow the device to its new address.
        if (!after.dhcp && after.address != before.address) {
            // Only the address in the login changes; the scheme and credentials stay.
            DeviceLogin moved = client_->Login();
            moved.address = after.address;
            client_->SetLogin(moved);
        }
        return true;
    }

    void Abort() override
    {
        // The flag is set under the same lock Replace takes, so a client created later is aborted
        // too.
        std::lock_guard lock(lock_);
        aborted_ = true;
        client_->Abort();
    }

    bool HasCameraName() const override { return true; }
    bool HasGateway() const override { return true; }

private:
    void Replace(std::unique_ptr<DeviceSettingsClient> client)
    {
        std::lock_guard lock(lock_);
        if (aborted_)
            client->Abort();
        client_ = std::move(client);
    }

    std::mutex lock_;  // guards swapping the client against Abort
    bool aborted_ = false;
    std::unique_ptr<DeviceSettingsClient> client_;
    bool tryOtherScheme_;
};

// Maps an OnvifResult code to a message; codes without their own text show the code's name.
std::string OnvifError(int result)
{
    switch (static_cast<OnvifResult>(result)) {
    case OnvifResult::NotAuthorized: return "The device refused the login.";
    case OnvifResult::Unreachable:
    case OnvifResult::TimedOut: return "The device does not answer.";
    case OnvifResult::InvalidAddress: return "The device's ONVIF address is not valid.";
    case OnvifResult::InvalidArgument: return "The device cannot take these values.";
    case OnvifResult::Aborted: return "Stopped.";
    default:
        return std::string("The device's ONVIF service failed (") + ToString(static_cast<OnvifResult>(result)) + ").";
    }
}

class OnvifSetupBackend final : public IDeviceSetupBackend {
public:
    OnvifSetupBackend(std::string serviceUrl, std::string user, std::string password)
        : serviceUrl_(std::move(serviceUrl)), user_(std::move(user)), password_(std::move(password)), onvif_(10)
    {
    }

    bool Read(DeviceSetupValues& values, std::string& error) override
    {
        // The session opens once and is reused; a failed Open leaves opened_ false so the next
        // Read retries, and Follow clears it to reopen at a new address.
        int result = opened_ ? 0 : onvif_.Open(serviceUrl_, user_, password_);
        if (result != 0) {
            error = OnvifError(result);
            return false;
        }
        opened_ = true;
        const OnvifDeviceInformationResponse* information = nullptr;
        const OnvifHostnameResponse* hostname = nullptr;
        const OnvifNetworkInterfacesResponse* interfaces = nullptr;
        // The queries run in order and stop at the first nonzero result, which the message then
        // describes.
        if ((result = onvif_.GetDeviceInformation(information)) != 0 || (result = onvif_.GetHostname(hostname)) != 0 ||
            (result = onvif_.GetNetworkInterfaces(interfaces)) != 0) {
            error = OnvifError(result);
            return false;
        }
        ParsedUrl service;
        ParseUrl(serviceUrl_, service);
        // Prefers the interface holding the host the service URL names; failing that, the loop
        // takes the first interface with IPv4 settings.
        const OnvifNetworkInterface* chosen = interfaces->FindByIPv4(service.host);
        for (const OnvifNetworkInterface& candidate : interfaces->NetworkInterfaces)
            if (chosen == nullptr && candidate.IPv4)
                chosen = &candidate;
        if (chosen == nullptr || !chosen->IPv4) {
            error = "The device lists no IPv4 network interface.";
            return false;
        }
        // Write addresses this same interface, so it depends on a successful Read having set the
        // token.
        interfaceToken_ = chosen->token;
        values = DeviceSetupValues();
        values.identity = {{"Manufacturer", information->Manufacturer},
                           {"Model", information->Model},
                           {"Firmware", information->FirmwareVersion},
                           {"Serial number", information->SerialNumber}};
        if (chosen->Info)
            values.identity.emplace_back("MAC address", chosen->Info->HwAddress);
        // The host name stays empty when the device reports none.
        if (hostname->HostnameInformation && hostname->HostnameInformation->Name)
            values.hostName = *hostname->HostnameInformation->Name;
        const OnvifIPv4Configuration& ipv4 = *chosen->IPv4;
        values.dhcp = ipv4.DHCP;
        // The first manual address is shown, but with DHCP on a reported DHCP address wins; with
        // neither, address and netmask stay empty.
        std::optional<OnvifPrefixedAddress> address;
        if (!ipv4.Manual.empty())
            address = ipv4.Manual.front();
        if (ipv4.DHCP && ipv4.FromDHCP)
            address = ipv4.FromDHCP;
        if (address) {
            values.address = address->Address;
            // MaskOf gives an empty mask for prefix lengths outside 1 to 32.
            values.netmask = MaskOf(address->PrefixLength);
        }
        return true;
    }

    bool Write(const DeviceSetupValues& before, const DeviceSetupValues& after, std::string& error) override
    {
        int result = 0;
        // The host name goes first; if it fails, no network change is tried.
        if (after.hostName != before.hostName && (result = onvif_.SetHostname(after.hostName)) != 0) {
            error = OnvifError(result);
            return false;
        }
        // Turning DHCP on sends only the switch; a fixed address goes out when DHCP turns off or
        // the address or mask changed. No gateway is ever sent.
        if (after.dhcp && !before.dhcp) {
            result = onvif_.SetNetworkInterfacesDhcp(interfaceToken_);
        } else if (!after.dhcp && (before.dhcp || after.address != before.address || after.netmask != before.netmask)) {
            // Apply runs CheckSetupValues first, so PrefixOf does not return -1 here when called
            // from the dialog.
            result = onvif_.SetNetworkInterfaces(interfaceToken_, after.address, PrefixOf(after.netmask));
            // Following only after success keeps a failed write talking to the old address.
            if (result == 0)
                Follow(after.address);
        }
        if (result != 0) {
            error = OnvifError(result);
            return false;
        }
        return true;
    }

    void Abort() override { onvif_.Close(); }
    // The dialog hides the camera name and gateway rows for this backend.
    bool HasCameraName() const override { return false; }
    bool HasGateway() const override { return false; }

private:
    // The session goes on at the device's new address.
    void Follow(const std::string& address)
    {
        ParsedUrl service;
        if (!ParseUrl(serviceUrl_, service))
            return;
        // Scheme, port, path and query are kept and the new host goes in unbracketed, as fits an
        // IPv4 address; clearing opened_ makes the next Read open a session there.
        serviceUrl_ = BuildServiceUrl(service.isHttps, address, false, service.port, service.path, service.query);
        opened_ = false;
    }

    std::string serviceUrl_;
    std::string user_;
    std::string password_;
    COnvifManage onvif_;
    bool opened_ = false;
    std::string interfaceToken_;
};

}  // namespace

// tryOtherScheme allows one retry with the opposite scheme when the first read finds the device
// unreachable.
std::unique_ptr<IDeviceSetupBackend> MakeMakerSetupBackend(DeviceLogin login, bool tryOtherScheme)
{
    return std::make_unique<MakerSetupBackend>(std::move(login), tryOtherScheme);
}

std::unique_ptr<IDeviceSetupBackend> MakeOnvifSetupBackend(std::string serviceUrl, std::string user,
                                                           std::string password)
{
    return std::make_unique<OnvifSetupBackend>(std::move(serviceUrl), std::move(user), std::move(password));
}

// Returns an empty string for acceptable values, else the first problem in the order host name,
// camera name, address, mask, gateway; with DHCP on the address fields are not checked.
std::string CheckSetupValues(const DeviceSetupValues& values)
{
    if (!IsHostName(values.hostName))
        return "The host name must be 1 to 63 letters, digits and inner hyphens.";
    if (values.cameraName.size() > 63)
        return "The camera name must be at most 63 characters.";
    // Bytes below 0x20 and DEL are refused; bytes from 0x80 up, such as UTF-8, pass.
    for (char c : values.cameraName)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "The camera name must not hold control characters.";
    if (values.dhcp)
        return {};
    std::uint32_t address = 0;
    if (!ParseIpv4Address(values.address, address))
        return "The address is no IPv4 address.";
    if (PrefixOf(values.netmask) < 0)
        return "The subnet mask is not valid.";
    std::uint32_t gateway = 0;
    // An empty gateway is allowed; only a non-empty one must parse.
    if (!values.gateway.empty() && !ParseIpv4Address(values.gateway, gateway))
        return "The gateway is no IPv4 address.";
    return {};
}

}  // namespace orvane
