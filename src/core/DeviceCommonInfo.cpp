/*
 * Implements the device record's helpers: range-checked address access, upper-casing of the
 * hardware address, and the two-mode Matches test. In identity mode, the first field known on both
 * sides decides. In display mode, every visible field is compared, with times treated as equal
 * when they are less than a minute apart. Free helpers give the clock in seconds and an ASCII
 * case-blind comparison.
 */
#include "core/DeviceCommonInfo.h"

#include <chrono>

namespace orvane {

std::string_view StatusText(DeviceStatus status)
{
    switch (status) {
    case DeviceStatus::NotChecked: return " Not Checked";
    case DeviceStatus::Connected: return " Connected";
    case DeviceStatus::NeedLogin: return " Need Login";
    case DeviceStatus::ConnectionFailed: return " Connection Failed";
    }
    // Reached only for a value outside the four enumerators, such as a cast integer; it reads as
    // Not Checked.
    return " Not Checked";
}

namespace {

char AsciiUpper(char c)
{
    // Only ASCII a to z change, so bytes of multibyte UTF-8 characters pass through as they are.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Two times a user would read as different.
bool TimesDiffer(std::int64_t a, std::int64_t b)
{
    constexpr std::int64_t kMinute = 60;
    // Zero means unknown, so known against unknown always differs; otherwise a gap of 60 s or more
    // either way differs: 100 and 159 count as equal, 100 and 160 do not.
    return (a == 0) != (b == 0) || a - b >= kMinute || b - a >= kMinute;
}

}  // namespace

std::int64_t SecondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    // Strings of different lengths can never be equal, so the per-character loop is skipped.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

std::string DeviceCommonInfo::Address(std::int32_t index) const
{
    // Rejects negatives and index 3 (NoActiveIP) alike, so ActiveIP of a record without an address
    // gives empty text.
    if (index < 0 || index >= static_cast<std::int32_t>(Addresses.size()))
        return {};
    return Addresses[static_cast<std::size_t>(index)];
}

std::string DeviceCommonInfo::ActiveIP() const
{
    return Address(ActiveIPIndex);
}

void DeviceCommonInfo::SetMAC(std::string_view mac)
{
    MAC.assign(mac);
    for (char& c : MAC)
        c = AsciiUpper(c);
}

bool DeviceCommonInfo::Matches(const DeviceCommonInfo& other, bool identityOnly) const
{
    if (identityOnly) {
        // The first rule whose both sides are known decides; later rules are not tried.
        if (!MAC.empty() && !other.MAC.empty())
            return EqualsIgnoreCase(MAC, other.MAC);
        if (!EndpointReference.empty() && !other.EndpointReference.empty())
            return EndpointReference == other.EndpointReference;
        if (!ONVIFServiceURI.empty() && !other.ONVIFServiceURI.empty())
            return ONVIFServiceURI == other.ONVIFServiceURI;
        // Link-local comes first, then wired, then wireless; only the first pair both records
        // carry is compared, so differing link-local addresses give false even when wired
        // addresses agree.
        for (std::int32_t index : {ZeroConfIP, IP, WirelessIP}) {
            const std::string& mine = Addresses[static_cast<std::size_t>(index)];
            const std::string& theirs = other.Addresses[static_cast<std::size_t>(index)];
            if (!mine.empty() && !theirs.empty())
                return mine == theirs;
        }
        // No identifying field is known on both sides, so the records are never treated as the
        // same device.
        return false;
    }

    // ActiveIPIndex, Customer and EndpointReference do not take part: they never change
    // what a stored record shows once its identity is settled. The MAC does, ignoring
    // case: a device stored before its hardware address was known shows it once read.
    return EqualsIgnoreCase(MAC, other.MAC) && ModelName == other.ModelName && HostName == other.HostName &&
           ModelType == other.ModelType && CameraType == other.CameraType &&
           CustomerModelName == other.CustomerModelName && FirmwareVersion == other.FirmwareVersion &&
           ONVIFSupport == other.ONVIFSupport && VideoPort == other.VideoPort && HTTPPort == other.HTTPPort &&
           HTTPSPort == other.HTTPSPort && HTTPSupport == other.HTTPSupport &&
           ONVIFServiceURI == other.ONVIFServiceURI && UserName == other.UserName && Password == other.Password &&
           CheckStatus == other.CheckStatus && Addresses == other.Addresses && Reason.Probe == other.Reason.Probe &&
           Reason.Outcome == other.Reason.Outcome && Reason.UserName == other.Reason.UserName &&
           !TimesDiffer(Reason.AnsweredAt, other.Reason.AnsweredAt) && Details.SubnetMask == other.Details.SubnetMask &&
           Details.Gateway == other.Details.Gateway && Details.DHCP == other.Details.DHCP &&
           Details.SerialNumber == other.Details.SerialNumber && !TimesDiffer(Details.LastSeen, other.Details.LastSeen);
}

bool DeviceCommonInfo::IsKnownFamily() const
{
    return ModelType == family::TorModel || ModelType == family::VekModel || ModelType == family::LunModel ||
           ModelType == family::VekNModel || ModelType == family::VekModel2;
}

}  // namespace orvane
