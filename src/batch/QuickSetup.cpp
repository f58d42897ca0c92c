/*
 * Checks quick-setup settings against a device count, builds one device's settings form and
 * confirms the result afterwards. QuickSetupAddress, QuickSetupFields and AfterQuickSetup all
 * derive a device's address from firstAddress plus its position, so they agree. RunQuickSetup
 * sends the form with the device's current login. It then switches the client to the login from
 * AfterQuickSetup and polls until the device answers or confirmFor runs out.
 */
#include "batch/QuickSetup.h"

#include "search/DiscoveryTargets.h"

namespace orvane {

namespace {

// Empty text passes, so callers test emptiness themselves.
bool AllOf(std::string_view text, bool (*allowed)(char))
{
    for (char c : text)
        if (!allowed(c))
            return false;
    return true;
}

// Letters, digits, '-', '.' and ':' cover host names as well as IPv4 and IPv6 address text.
bool ServerChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':';
}

// Adds the characters of zone names such as "America/New_York" or "Etc/GMT+1".
bool ZoneChar(char c)
{
    return ServerChar(c) || c == '/' || c == '_' || c == '+';
}

bool PrintableChar(char c)
{
    // Rejects control bytes and DEL; bytes above 0x7F pass, so UTF-8 passwords are accepted.
    return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
}

// A contiguous, non-empty network mask.
bool ParseMask(const std::string& text, std::uint32_t& mask)
{
    if (!ParseIpv4Address(text, mask) || mask == 0)
        return false;
    const std::uint32_t inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

}  // namespace

std::string CheckQuickSetup(const QuickSetupSettings& settings, std::size_t deviceCount)
{
    using Addressing = QuickSetupSettings::Addressing;
    // With nothing chosen, the form would be empty.
    if (!settings.changePassword && !settings.setTime && settings.addressing == Addressing::Keep)
        return "Choose at least one setting to apply.";
    // The length is counted in bytes, not characters.
    if (settings.changePassword && (settings.newPassword.empty() || settings.newPassword.size() > 64 ||
                                    !AllOf(settings.newPassword, PrintableChar)))
        return "The new password must be 1 to 64 characters without control characters.";
    if (settings.setTime) {
        if (settings.timeServer.empty() || settings.timeServer.size() > 253 || !AllOf(settings.timeServer, ServerChar))
            return "The time server must be a host name or an address.";
        if (settings.timeZone.empty() || settings.timeZone.size() > 64 || !AllOf(settings.timeZone, ZoneChar))
            return "Choose a time zone.";
    }
    // Only fixed addressing needs the address checks below.
    if (settings.addressing != Addressing::Fixed)
        return {};
    std::uint32_t first = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    if (!ParseIpv4Address(settings.firstAddress, first))
        return "The first address is no IPv4 address.";
    if (!ParseMask(settings.netmask, mask))
        return "The subnet mask is not valid.";
    if (!settings.gateway.empty() && !ParseIpv4Address(settings.gateway, gateway))
        return "The gateway is no IPv4 address.";
    const std::uint64_t last = static_cast<std::uint64_t>(first) + (deviceCount == 0 ? 0 : deviceCount - 1);
    const std::uint32_t network = first & mask;
    const std::uint64_t broadcast = network | ~mask;
    // A /31 or /32 has no network or broadcast address to keep clear of.
    const bool reserved = ~mask > 1;
    if (last > broadcast || (reserved && (first == network || last == broadcast)))
        return "The " + std::to_string(deviceCount) + " addresses from " + settings.firstAddress +
               " do not fit the subnet.";
    if (!settings.gateway.empty()) {
        if ((gateway & mask) != network)
            return "The gateway is not in the devices' subnet.";
        // The range is inclusive, so a gateway equal to the first or last device's address is
        // refused.
        if (gateway >= first && gateway <= last)
            return "The gateway is one of the addresses given to the devices.";
    }
    return {};
}

std::string QuickSetupAddress(const QuickSetupSettings& settings, std::size_t position)
{
    std::uint32_t first = 0;
    if (settings.addressing != QuickSetupSettings::Addressing::Fixed || !ParseIpv4Address(settings.firstAddress, first))
        return {};
    return FormatIpv4Address(first + static_cast<std::uint32_t>(position));
}

FormFields QuickSetupFields(const QuickSetupSettings& settings, std::size_t position)
{
    FormFields fields;
    if (settings.setTime) {
        fields.emplace_back("ntp_server", settings.timeServer);
        fields.emplace_back("time_zone", settings.timeZone);
    }
    switch (settings.addressing) {
    case QuickSetupSettings::Addressing::Keep: break;
    // A DHCP switch sends no address fields, since the device gets its own.
    case QuickSetupSettings::Addressing::Dhcp: fields.emplace_back("net_dhcp", "1"); break;
    case QuickSetupSettings::Addressing::Fixed:
        fields.emplace_back("net_dhcp", "0");
        fields.emplace_back("net_ip", QuickSetupAddress(settings, position));
        fields.emplace_back("net_mask", settings.netmask);
        // An empty gateway is sent as an empty value.
        fields.emplace_back("net_gw", settings.gateway);
        break;
    }
    // Last, so that a device reading the form in order has everything else first.
    if (settings.changePassword)
        fields.emplace_back("pwd", settings.newPassword);
    return fields;
}

// Follows the same address rule as QuickSetupAddress, so the entry matches what QuickSetupFields
// sent.
SetupDeviceInfo AfterQuickSetup(const SetupDeviceInfo& device, const QuickSetupSettings& settings, std::size_t position)
{
    SetupDeviceInfo after = device;
    if (settings.changePassword)
        after.password = settings.newPassword;
    if (settings.addressing == QuickSetupSettings::Addressing::Fixed)
        after.address = QuickSetupAddress(settings, position);
    return after;
}

bool LoginOf(const SetupDeviceInfo& device, DeviceLogin& login)
{
    // The port is an int in SetupDeviceInfo, so the range is checked before narrowing to 16 bits.
    if (device.port < 1 || device.port > 65535 || device.address.empty())
        return false;
    login.address = device.address;
    login.port = static_cast<std::uint16_t>(device.port);
    login.secure = device.secure;
    login.user = device.user;
    login.password = device.password;
    return true;
}

DeviceJobResult RunQuickSetup(const SetupDeviceInfo& device, const QuickSetupSettings& settings, std::size_t position,
                              const QuickSetupOptions& options, DeviceJobContext& context)
{
    DeviceLogin login;
    if (!LoginOf(device, login))
        return DeviceJobResult::Failure("The device has no web port.");
    context.Progress(10, "Sending the settings");
    DeviceSettingsClient client(login, options.timeoutMs);
    // Declared after the client, so the cancel registration ends before the client is destroyed.
    const auto abortScope = context.OnCancel([&client] { client.Abort(); });
    // One request carries every field, so the device takes all of them or none.
    const DeviceReply written = client.WriteSettings(QuickSetupFields(settings, position));
    if (written.kind == DeviceReplyKind::Aborted)
        return {DeviceJobState::Cancelled, "Stopped; the device kept its settings."};
    if (!written.Ok())
        return DeviceJobResult::Failure(DescribeReply(written) + " Nothing was changed.");
    // The address the device will get is unknown here, so there is nothing to confirm.
    if (settings.addressing == QuickSetupSettings::Addressing::Dhcp)
        return DeviceJobResult::Success("Settings applied; the device now takes its address from DHCP.");

    // The device must now answer at its new address with its new login, and say
    // what it was given.
    context.Progress(60, "Checking the settings");
    DeviceLogin after;
    // The port is unchanged from the device's entry; only the password and address may differ.
    LoginOf(AfterQuickSetup(device, settings, position), after);
    client.SetLogin(after);
    const auto deadline = std::chrono::steady_clock::now() + options.confirmFor;
    DeviceReply read;
    // Each poll that gets no valid reply waits confirmInterval and tries again until the deadline;
    // the last reply's reason goes into the failure message.
    for (;;) {
        read = client.ReadSettings();
        if (read.kind == DeviceReplyKind::Aborted)
            return {DeviceJobState::Cancelled, "Stopped after the settings were sent."};
        if (read.Ok())
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            return DeviceJobResult::Failure("The settings were sent, but the device does not answer with them: " +
                                            DescribeReply(read));
        if (!context.Sleep(options.confirmInterval))
            return {DeviceJobState::Cancelled, "Stopped after the settings were sent."};
    }
    // Only the time settings are compared with the reply; the new address and password are
    // confirmed by the fact that the device answered at all.
    if (settings.setTime &&
        (read.Value("ntp_server") != settings.timeServer || read.Value("time_zone") != settings.timeZone))
        return DeviceJobResult::Failure("The device answers, but with another time server or zone.");
    std::string done = "Settings applied";
    if (settings.addressing == QuickSetupSettings::Addressing::Fixed)
        done += "; the device is now at " + after.address;
    return DeviceJobResult::Success(done + ".");
}

}  // namespace orvane
