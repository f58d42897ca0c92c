// The follow-up of a device that may answer anywhere after a command (it took DHCP, a
// setup or an upgrade): it is looked for by its hardware address, through the window's
// search, and checked where it answers now, not only asked at its old address.

#include "ui/DeviceFollowUp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "WaitUntil.h"
#include "core/DeviceInfoDB.h"
#include "core/ModelCatalog.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

class FollowUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.SetMAC("02:A7:F1:00:00:31");
        device.ModelType = "VekModel";
        device.Addresses[DeviceCommonInfo::IP] = "127.0.0.77";  // nothing answers there
        database.AddDevice(device);
        options.retry = 50ms;
        options.giveUp = 60s;
        options.searchEvery = 100ms;
        options.searchPort = 9;  // discard: the old address never answers
    }

    std::vector<std::string> CheckedAt()
    {
        std::lock_guard guard(lock);
        return checkedAt;
    }

    DeviceInfoDB database;
    ModelCatalog catalog;
    DeviceCommonInfo device;
    DeviceFollowUpOptions options;
    std::mutex lock;
    std::vector<std::string> checkedAt;
    std::atomic<int> searches{0};
    DeviceFollowUp::Check check = [this](const DeviceCommonInfo& record) {
        std::lock_guard guard(lock);
        checkedAt.push_back(record.Address(DeviceCommonInfo::IP));
    };
};

TEST_F(FollowUpTest, ADeviceThatTookDhcpIsFoundByItsHardwareAddressAndCheckedThere)
{
    // The window's search hears the device at the address its DHCP server gave it, on
    // the second search after the command, and moves its record (as the finder does).
    DeviceFollowUp followUp(database, catalog, check, options, [this] {
        if (++searches == 2)
            database.MergeDevice(device, [](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
                DeviceCommonInfo moved = *stored;
                moved.Addresses[DeviceCommonInfo::IP] = "127.0.0.78";
                return moved;
            });
    });
    followUp.FollowByHardwareAddress(device);
    ASSERT_TRUE(test::WaitUntil([&] { return !CheckedAt().empty(); }, 10s)) << "never checked";
    EXPECT_EQ(CheckedAt().front(), "127.0.0.78");
    EXPECT_GE(searches.load(), 2);

    // Once found, no more searches for it.
    const int after = searches.load();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(searches.load(), after);
    followUp.Stop();
}

TEST_F(FollowUpTest, ADeviceAskedAtItsNewAddressStartsNoSearch)
{
    DeviceFollowUp followUp(database, catalog, check, options, [this] { ++searches; });
    followUp.AskAgain(device, "127.0.0.79");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(searches.load(), 0);
    followUp.Stop();
}

}  // namespace
}  // namespace orvane
