/*
 * Judges a proposed address, netmask and gateway for a device against fixed IPv4 rules and against
 * its surroundings (this computer's addresses, the addresses other known devices hold), and
 * returns at most one refusal per field with a readable reason. The same rules screen hardware
 * addresses, pick the local adapter that reaches a device, and sort discovery answers into the
 * device itself or another holder of the address. Addresses are numbers with the first octet in
 * the top byte, so 127.x.x.x has 127 in bits 24 to 31.
 */
#include "commands/AddressRules.h"

#include <algorithm>
#include <cctype>

#include "search/DiscoveryTargets.h"

namespace orvane {

namespace {

constexpr std::uint32_t kBroadcast = 0xFFFFFFFFu;

bool IsMulticast(std::uint32_t address)
{
    return (address >> 28) == 0xE;
}

bool IsReserved(std::uint32_t address)
{
    return (address >> 28) == 0xF;  // 240.0.0.0/4, 255.255.255.255 among them
}

int PrefixLength(std::uint32_t mask)
{
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length)) != 0)
        ++length;
    return length;
}

std::string Subnet(std::uint32_t address, std::uint32_t mask)
{
    return FormatIpv4Address(address & mask) + "/" + std::to_string(PrefixLength(mask));
}

bool Contains(const std::vector<std::uint32_t>& list, std::uint32_t address)
{
    return std::find(list.begin(), list.end(), address) != list.end();
}

// Why no device may hold `address` (as its address or as a gateway), or empty.
std::string UnusableReason(std::uint32_t address, bool loopbackAllowed)
{
    const std::string text = FormatIpv4Address(address);
    if (address == 0)
        return "0.0.0.0 names no host";
    if (address == kBroadcast)
        return "255.255.255.255 is the broadcast address";
    if (IsMulticast(address))
        return text + " is a multicast address";
    if (IsReserved(address))
        return text + " is a reserved address";
    if ((address >> 24) == 0)
        return text + " is in 0.0.0.0/8, which names this network only";
    if (IsLoopbackAddress(address) && !loopbackAllowed)
        return text + " is a loopback address: no other host could reach the device";
    return {};
}

}  // namespace

bool IsNetmask(std::uint32_t mask)
{
    return mask != 0 && (~mask & (~mask + 1)) == 0;
}

std::optional<std::uint32_t> ParseNetmask(std::string_view text)
{
    std::uint32_t mask = 0;
    if (!ParseIpv4Address(text, mask) || !IsNetmask(mask))
        return std::nullopt;
    return mask;
}

bool IsLoopbackAddress(std::uint32_t address)
{
    return (address >> 24) == 127;
}

std::optional<LaptopAdapter> AdapterReaching(std::uint32_t deviceAddress, const std::vector<LaptopAdapter>& adapters)
{
    for (const LaptopAdapter& adapter : adapters)
        if (IsNetmask(adapter.netmask) && (adapter.address & adapter.netmask) == (deviceAddress & adapter.netmask))
            return adapter;
    // A loopback device that no adapter's subnet holds gets no fallback adapter.
    if (IsLoopbackAddress(deviceAddress))
        return std::nullopt;
    // Otherwise the first non-loopback adapter with a valid mask is used, for a device on a subnet
    // that is reached through a route.
    for (const LaptopAdapter& adapter : adapters)
        if (IsNetmask(adapter.netmask) && !IsLoopbackAddress(adapter.address))
            return adapter;
    return std::nullopt;
}

std::vector<AddressRefusal> CheckNetworkChange(const NetworkChange& change, const AddressSurroundings& around)
{
    std::vector<AddressRefusal> refusals;
    const std::uint32_t address = change.address;
    const std::string text = FormatIpv4Address(address);
    // The change's own netmask wins over the one already known. It only drives the subnet checks
    // when it is a valid mask.
    const std::optional<std::uint32_t> mask = change.netmask ? change.netmask : change.knownNetmask;

    std::string problem = UnusableReason(address, around.deviceOnLoopback);
    // A /31 or /32 has neither a network nor a broadcast address to avoid.
    if (problem.empty() && mask && IsNetmask(*mask) && PrefixLength(*mask) < 31) {
        if ((address & ~*mask) == 0)
            problem = text + " is the network address of " + Subnet(address, *mask);
        else if ((address & ~*mask) == ~*mask)
            problem = text + " is the broadcast address of " + Subnet(address, *mask);
    }
    // Each test runs only while no earlier problem was found, so the address field keeps its first
    // reason.
    if (problem.empty() && Contains(around.laptop, address))
        problem = text + " is this computer's own address";
    if (problem.empty() && Contains(around.otherDevices, address))
        problem = text + " is held by another device";
    if (!problem.empty())
        refusals.push_back({AddressField::Address, problem});

    // The netmask is judged on its own, so one change can carry refusals for several fields.
    if (change.netmask && !IsNetmask(*change.netmask))
        refusals.push_back({AddressField::Netmask, FormatIpv4Address(*change.netmask) + " is not a netmask"});

    if (change.gateway) {
        const std::uint32_t gateway = *change.gateway;
        std::string gatewayProblem = UnusableReason(gateway, around.deviceOnLoopback);
        if (gatewayProblem.empty() && gateway == address)
            gatewayProblem = "the gateway cannot be the device's own address";
        if (gatewayProblem.empty() && mask && IsNetmask(*mask) && (gateway & *mask) != (address & *mask))
            gatewayProblem = "the gateway " + FormatIpv4Address(gateway) + " is outside the device's subnet " +
                             Subnet(address, *mask);
        if (!gatewayProblem.empty())
            refusals.push_back({AddressField::Gateway, gatewayProblem});
    }
    return refusals;
}

std::optional<std::string> HardwareAddressRefusal(std::string_view mac)
{
    // Only hex digits are kept, so "aa-bb-cc-dd-ee-ff" and "AABB.CCDD.EEFF" both give the same 12
    // digits.
    std::string digits;
    for (char c : mac)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (digits.size() != 12)
        return "not a hardware address";
    if (digits == "000000000000")
        return "00:00:00:00:00:00 names no device";
    if (digits == "FFFFFFFFFFFF")
        return "FF:FF:FF:FF:FF:FF is the broadcast hardware address";
    // The group bit is the lowest bit of the first octet: 01:00:5E:00:00:01 has 0x01, which is
    // odd, and is refused.
    const int first = std::stoi(digits.substr(0, 2), nullptr, 16);
    if ((first & 1) != 0)
        return "a group (multicast) hardware address names no single device";
    return std::nullopt;
}

std::vector<std::uint32_t> OtherDeviceAddresses(const DeviceList& known, const DeviceCommonInfo& device)
{
    std::vector<std::uint32_t> addresses;
    for (const DeviceCommonInfo& other : known) {
        if (other.Matches(device, true))
            continue;
        for (const std::string& text : other.Addresses) {
            std::uint32_t address = 0;
            // Empty or unparsable address texts are skipped rather than refused.
            if (!text.empty() && ParseIpv4Address(text, address))
                addresses.push_back(address);
        }
    }
    return addresses;
}

AddressSurroundings SurroundingsOf(const DeviceCommonInfo& device, const DeviceList& known,
                                   const std::vector<std::uint32_t>& laptop)
{
    AddressSurroundings around;
    around.laptop = laptop;
    around.otherDevices = OtherDeviceAddresses(known, device);
    std::uint32_t current = 0;
    // The device's current IP decides whether loopback addresses are allowed, so a device already
    // on loopback may keep a loopback address or gateway.
    around.deviceOnLoopback =
        ParseIpv4Address(device.Address(DeviceCommonInfo::IP), current) && IsLoopbackAddress(current);
    return around;
}

AddressHolderCheck JudgeAnswers(const DeviceCommonInfo& device, const DeviceList& heard)
{
    AddressHolderCheck check;
    for (const DeviceCommonInfo& answer : heard) {
        // Matches decides by the first identity both records know; an answer that shares
        // none with the device (a camera's WS-Discovery answer without the MAC the
        // maker's search gave) proves nothing either way.
        const bool comparable = (!answer.MAC.empty() && !device.MAC.empty()) ||
                                (!answer.EndpointReference.empty() && !device.EndpointReference.empty());
        // Only the first comparable answer that is not the device is named, by MAC when it has
        // one, else by endpoint reference.
        if (answer.Matches(device, true))
            check.deviceAnswered = true;
        else if (comparable && check.otherHolder.empty())
            check.otherHolder = answer.MAC.empty() ? answer.EndpointReference : answer.MAC;
    }
    return check;
}

std::string_view FieldName(AddressField field)
{
    switch (field) {
    case AddressField::Address: return "address";
    case AddressField::Netmask: return "netmask";
    case AddressField::Gateway: return "gateway";
    }
    // This is reached only for a value outside the enumerators.
    return "address";
}

std::string DescribeRefusals(const std::vector<AddressRefusal>& refusals)
{
    std::string text;
    for (const AddressRefusal& refusal : refusals)
        text += (text.empty() ? "" : "; ") + refusal.reason;
    return text;
}

}  // namespace orvane
