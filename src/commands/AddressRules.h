#pragma once

// The rules a new address, netmask and gateway must pass before anything is sent to a
// device: the address plan of orvane-scan and the window's Assign IP dialog refuse the
// same things with the same reasons. A device given an address that another device or
// the laptop holds, a network or broadcast address, or a gateway it cannot reach, is
// lost to the site until someone walks up to it.
//
// Loopback addresses are refused for devices on the wire; a device that already
// answers on loopback (the device simulator, tests) may move within 127.0.0.0/8.
//
// Threads: pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane {

enum class AddressField { Address, Netmask, Gateway };

struct AddressRefusal {
    AddressField field = AddressField::Address;
    std::string reason;  // a sentence part: "10.0.0.255 is the broadcast address of 10.0.0.0/24"
};

// What the addresses are checked against.
struct AddressSurroundings {
    std::vector<std::uint32_t> laptop;        // the laptop's own addresses
    std::vector<std::uint32_t> otherDevices;  // every address of every other known device
    bool deviceOnLoopback = false;            // the device answers on 127.0.0.0/8 now
};

// What a device is to be given; netmask and gateway absent: the device keeps its own
// (`knownNetmask`, when given, still lets the subnet rules run).
struct NetworkChange {
    std::uint32_t address = 0;
    std::optional<std::uint32_t> netmask;
    std::optional<std::uint32_t> gateway;
    std::optional<std::uint32_t> knownNetmask;
};

// Who answered at a device's new address once it took it: the device itself, and the
// first other device heard there (its hardware address or endpoint reference), if any.
struct AddressHolderCheck {
    bool deviceAnswered = false;
    std::string otherHolder;
};

// One of the laptop's IPv4 addresses and its netmask.
struct LaptopAdapter {
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
};

// The adapter a device at `deviceAddress` is reached through: the one whose subnet
// holds it, else (a device on another subnet of the link, reached by broadcast) the
// first adapter that is not loopback. Nothing when there is none.
std::optional<LaptopAdapter> AdapterReaching(std::uint32_t deviceAddress, const std::vector<LaptopAdapter>& adapters);

// What the answers heard at the device's new address (records naming a hardware address
// or an endpoint reference) say: whether the device itself answered, and who else did.
// An answer is another device only when an identity both sides know differs.
AddressHolderCheck JudgeAnswers(const DeviceCommonInfo& device, const DeviceList& heard);

// Every rule the change breaks, at most one per field, in field order.
std::vector<AddressRefusal> CheckNetworkChange(const NetworkChange& change, const AddressSurroundings& around);

// Why a hardware address cannot name one device (all zero, broadcast, a group address),
// or nothing when it can. `mac` is "AA:BB:CC:DD:EE:FF".
std::optional<std::string> HardwareAddressRefusal(std::string_view mac);

// A netmask: a run of ones followed by zeros, not 0.0.0.0.
bool IsNetmask(std::uint32_t mask);
// "a.b.c.d" as a netmask, or nothing.
std::optional<std::uint32_t> ParseNetmask(std::string_view text);
// 127.0.0.0/8.
bool IsLoopbackAddress(std::uint32_t address);

// The addresses of `known` other than those of `device` itself (matched by identity).
std::vector<std::uint32_t> OtherDeviceAddresses(const DeviceList& known, const DeviceCommonInfo& device);

// The surroundings of `device` among `known` and the laptop's addresses.
AddressSurroundings SurroundingsOf(const DeviceCommonInfo& device, const DeviceList& known,
                                   const std::vector<std::uint32_t>& laptop);

// "Address: ...; Gateway: ..." for a result line.
std::string DescribeRefusals(const std::vector<AddressRefusal>& refusals);
std::string_view FieldName(AddressField field);

}  // namespace orvane
