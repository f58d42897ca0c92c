// Who answers at an address once a device was moved there: the maker's search and a
// WS-Discovery probe by unicast to that one address, the answers compared with the
// device that should be there (a conflict when another device answers).

#include "discovery/AddressAnswers.h"

#include <gtest/gtest.h>

#include "commands/AddressRules.h"
#include "search/DiscoveryTargets.h"
#include "AddressBlock.h"
#include "SimulatedDevices.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

std::uint32_t Ip(const std::string& text)
{
    std::uint32_t address = 0;
    EXPECT_TRUE(ParseIpv4Address(text, address)) << text;
    return address;
}

TEST(AddressAnswers, TheDeviceAloneIsNoConflictAnotherDeviceThereIs)
{
    const std::string makerMac = test::MakerMac(0x6A, 0, 1);
    const std::string otherMac = test::OtherMac(0x6A, 0, 2);
    auto simulator = test::StartSimulator(
        {test::MakerDevice(makerMac, test::Loopback(0, 1)), test::OnvifDevice(otherMac, test::Loopback(0, 2))});
    ASSERT_TRUE(simulator);
    DeviceCommonInfo maker;
    maker.SetMAC(makerMac);
    DeviceCommonInfo other;
    other.SetMAC(otherMac);
    AddressAnswerOptions options;
    options.wait = 1500ms;  // where the device is not, every answer is in by then
    options.afterOwn = 300ms;

    struct Case {
        const char* what;
        const DeviceCommonInfo& device;  // moved
        std::string address;             // where it was moved
        bool answered;
        std::string otherHolder;
    };
    const Case cases[] = {
        {"the maker's camera at its own address", maker, test::Loopback(0, 1), true, ""},
        {"the ONVIF camera at its own address", other, test::Loopback(0, 2), true, ""},
        {"the maker's camera where the ONVIF camera is", maker, test::Loopback(0, 2), false, otherMac},
        {"the ONVIF camera where the maker's camera is", other, test::Loopback(0, 1), false, makerMac},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AddressHolderCheck check = JudgeAnswers(c.device, AskWhoAnswersAt(Ip(c.address), c.device, options));
        EXPECT_EQ(check.deviceAnswered, c.answered);
        EXPECT_EQ(check.otherHolder, c.otherHolder);
    }

    // Nobody there: neither, once the wait is over.
    options.wait = 600ms;
    const AddressHolderCheck nobody = JudgeAnswers(maker, AskWhoAnswersAt(Ip(test::Loopback(0, 9)), maker, options));
    EXPECT_FALSE(nobody.deviceAnswered);
    EXPECT_EQ(nobody.otherHolder, "");
}

}  // namespace
}  // namespace orvane
