/*
 * These tests check the rules that refuse a new network setting for a device. CheckNetworkChange
 * takes a NetworkChange (address, optional netmask and gateway, and the device's known netmask)
 * and an AddressSurroundings (this computer's addresses, other devices' addresses and a loopback
 * flag). It returns one refusal per broken rule, each naming a field and a reason, and
 * DescribeRefusals joins them into text. HardwareAddressRefusal judges MAC text, and
 * SurroundingsOf builds the surroundings from a known device list.
 */
#include "commands/AddressRules.h"

#include <gtest/gtest.h>

#include "search/DiscoveryTargets.h"

namespace orvane {
namespace {

// Unparsable text fails the current test but still returns 0.
std::uint32_t Ip(const char* text)
{
    std::uint32_t address = 0;
    EXPECT_TRUE(ParseIpv4Address(text, address)) << text;
    return address;
}

TEST(AddressRules, AddressesThatWouldLoseTheDeviceAreRefusedWithTheirReason)
{
    // One set of surroundings serves every case; only deviceOnLoopback is changed per case.
    AddressSurroundings around;
    around.laptop = {Ip("10.99.255.254"), Ip("127.0.0.1")};
    around.otherDevices = {Ip("10.99.0.7")};

    struct Case {
        const char* address;
        const char* netmask;  // "" none given
        const char* gateway;  // "" none given
        bool onLoopback;
        AddressField field;
        const char* reason;  // a part of it; nullptr: accepted
    };
    const Case cases[] = {
        {"10.99.200.1", "255.255.0.0", "10.99.255.254", false, AddressField::Address, nullptr},
        {"10.99.200.1", "", "", false, AddressField::Address, nullptr},
        {"0.0.0.0", "", "", false, AddressField::Address, "names no host"},
        {"0.1.2.3", "", "", false, AddressField::Address, "0.0.0.0/8"},
        {"255.255.255.255", "", "", false, AddressField::Address, "broadcast"},
        {"239.1.2.3", "", "", false, AddressField::Address, "multicast"},
        {"240.0.0.1", "", "", false, AddressField::Address, "reserved"},
        {"127.10.0.5", "", "", false, AddressField::Address, "loopback"},
        {"127.10.0.5", "255.255.0.0", "127.10.255.254", true, AddressField::Address, nullptr},  // the simulator's
        {"127.0.0.1", "", "", true, AddressField::Address, "this computer's own"},
        {"10.99.255.254", "", "", false, AddressField::Address, "this computer's own"},
        {"10.99.0.7", "", "", false, AddressField::Address, "held by another device"},
        {"10.99.0.0", "255.255.0.0", "", false, AddressField::Address, "network address of 10.99.0.0/16"},
        {"10.99.255.255", "255.255.0.0", "", false, AddressField::Address, "broadcast address of 10.99.0.0/16"},
        {"10.99.255.255", "255.255.255.254", "", false, AddressField::Address, nullptr},  // a /31 has neither
        {"10.99.200.1", "255.255.0.0", "192.168.0.1", false, AddressField::Gateway, "outside the device's subnet"},
        {"10.99.200.1", "255.255.0.0", "10.99.200.1", false, AddressField::Gateway, "own address"},
        {"10.99.200.1", "255.255.0.0", "224.0.0.1", false, AddressField::Gateway, "multicast"},
        {"10.99.200.1", "255.0.255.0", "", false, AddressField::Netmask, "not a netmask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.netmask + " " + c.gateway);
        NetworkChange change;
        change.address = Ip(c.address);
        // Testing the first character leaves the optional unset when the text is empty.
        if (*c.netmask)
            change.netmask = Ip(c.netmask);
        if (*c.gateway)
            change.gateway = Ip(c.gateway);
        around.deviceOnLoopback = c.onLoopback;
        const std::vector<AddressRefusal> refusals = CheckNetworkChange(change, around);
        if (!c.reason) {
            EXPECT_TRUE(refusals.empty()) << DescribeRefusals(refusals);
            continue;
        }
        // A wrong count stops the whole test here, because ASSERT returns from the test body, not
        // just from the loop.
        ASSERT_EQ(refusals.size(), 1u) << DescribeRefusals(refusals);
        EXPECT_EQ(refusals[0].field, c.field);
        EXPECT_NE(refusals[0].reason.find(c.reason), std::string::npos) << refusals[0].reason;
    }
}

TEST(AddressRules, TheDevicesOwnNetmaskStandsInWhenNoneIsGiven)
{
    NetworkChange change;
    change.address = Ip("192.168.0.255");
    change.gateway = Ip("10.0.0.1");
    // With neither a netmask nor a known netmask there is no subnet, so the broadcast and gateway
    // checks do not apply.
    EXPECT_TRUE(CheckNetworkChange(change, {}).empty());  // nothing to say which subnet
    change.knownNetmask = Ip("255.255.255.0");
    const std::vector<AddressRefusal> refusals = CheckNetworkChange(change, {});
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0].field, AddressField::Address);
    EXPECT_EQ(refusals[1].field, AddressField::Gateway);
    EXPECT_EQ(DescribeRefusals(refusals), "192.168.0.255 is the broadcast address of 192.168.0.0/24; the gateway "
                                          "10.0.0.1 is outside the device's subnet 192.168.0.0/24");
}

TEST(AddressRules, OnlyAUnicastAssignedHardwareAddressNamesOneDevice)
{
    struct Case {
        const char* mac;
        const char* reason;  // nullptr: usable
    };
    // 01:00:5E and 33:33 have the lowest bit of the first octet set, making them group addresses.
    // 02:A7:F1 has the locally administered bit set yet is usable. Five octets are not a hardware
    // address.
    const Case cases[] = {
        {"02:A7:F1:00:00:05", nullptr},     {"00:00:00:00:00:00", "names no device"},
        {"FF:FF:FF:FF:FF:FF", "broadcast"}, {"01:00:5E:00:00:01", "group"},
        {"33:33:00:00:00:01", "group"},     {"02:A7:F1:00:00", "not a hardware address"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> refusal = HardwareAddressRefusal(c.mac);
        if (!c.reason)
            EXPECT_FALSE(refusal) << c.mac << ": " << refusal.value_or("");
        else
            EXPECT_NE(refusal.value_or("").find(c.reason), std::string::npos) << c.mac;
    }
}

TEST(AddressRules, OtherDevicesAreTheKnownOnesButTheDeviceItself)
{
    DeviceList known(3);
    known[0].SetMAC("02:A7:F1:00:00:01");
    known[0].Addresses = {"10.0.0.1", "10.0.1.1", ""};
    known[1].SetMAC("02:A7:F1:00:00:02");
    known[1].Addresses = {"10.0.0.2", "", "169.254.0.2"};
    known[2].SetMAC("02:A7:F1:00:00:03");
    known[2].Addresses = {"not an address", "", ""};
    const AddressSurroundings around = SurroundingsOf(known[0], known, {Ip("10.0.0.254")});
    EXPECT_EQ(around.otherDevices, (std::vector<std::uint32_t>{Ip("10.0.0.2"), Ip("169.254.0.2")}));
    EXPECT_EQ(around.laptop, std::vector<std::uint32_t>{Ip("10.0.0.254")});
    EXPECT_FALSE(around.deviceOnLoopback);
}

}  // namespace
}  // namespace orvane
