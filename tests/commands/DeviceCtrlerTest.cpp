/*
 * Checks that DeviceCtrler changes only records the DeviceInfoDB already holds. Marking a device
 * unchecked or storing its login rewrites the stored record, moves its check epoch on and notifies
 * attached observers, which the RecordingObserver captures. Each test starts from one stored
 * camera, with the recorder attached in SetUp and detached in TearDown.
 */
#include "commands/DeviceCtrler.h"

#include <gtest/gtest.h>

#include "core/DeviceInfoDB.h"
#include "core/IObserver.h"
#include "support/CommandFakes.h"

#include "RecordingObserver.h"

namespace orvane {
namespace {

class DeviceCtrlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.AddDevice(test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1"));
        database.Attach(&recorder);
    }
    void TearDown() override { database.Detach(&recorder); }

    // Reads the record the database holds for the device. If the record is missing, the current
    // test fails, but the default-built value is still returned.
    DeviceCommonInfo Stored(const DeviceCommonInfo& device) const
    {
        DeviceCommonInfo found;
        EXPECT_TRUE(database.FindDevice(device, found));
        return found;
    }

    DeviceInfoDB database;
    test::RecordingObserver recorder;
    // Declared after database, so the database already exists when the controller is given its
    // address.
    DeviceCtrler ctrler{&database};
};

TEST_F(DeviceCtrlerTest, MarkUncheckedRewritesTheStoredRecordNotTheCallersCopy)
{
    // The caller's copy is stale: the checker has since stored a new host name.
    DeviceCommonInfo stale = test::MakerCamera("02:a7:f1:00:00:01", "10.0.0.1");
    // The copy's hardware address is in lower case, yet the lookup still finds the stored
    // upper-case record, so matching ignores letter case.
    DeviceCommonInfo fresh = Stored(stale);
    fresh.HostName = "renamed";
    database.UpdateDevice(fresh);
    // Drops the notice from UpdateDevice, so only the controller's own notice is counted below.
    recorder.Clear();

    EXPECT_TRUE(ctrler.MarkUnchecked(stale));
    const DeviceCommonInfo now = Stored(stale);
    EXPECT_EQ(now.CheckStatus, DeviceStatus::NotChecked);
    // The host name stored after the stale copy was taken survives, so MarkUnchecked changed the
    // stored record rather than writing the caller's copy back.
    EXPECT_EQ(now.HostName, "renamed");
    const auto notices = recorder.Calls();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, WM_DEVICES_UPDATED);
    EXPECT_EQ(notices[0].devices.at(0).CheckStatus, DeviceStatus::NotChecked);
}

TEST_F(DeviceCtrlerTest, LoginDeviceStoresBothTexts)
{
    const DeviceCommonInfo device = test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1");
    EXPECT_TRUE(ctrler.LoginDevice("operator", "pässword", device));
    EXPECT_EQ(Stored(device).UserName, "operator");
    EXPECT_EQ(Stored(device).Password, "pässword");
    EXPECT_EQ(recorder.Calls().size(), 1u);
}

TEST_F(DeviceCtrlerTest, EachCommandStartsTheDevicesCheckAfresh)
{
    // A check begun before the command probed the device as it was; the new epoch keeps
    // its result out. Marking a device already marked only moves the epoch on.
    const DeviceCommonInfo device = test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1");
    const std::uint64_t first = Stored(device).CheckEpoch;
    ASSERT_TRUE(ctrler.MarkUnchecked(device));
    const std::uint64_t marked = Stored(device).CheckEpoch;
    EXPECT_GT(marked, first);
    ASSERT_TRUE(ctrler.MarkUnchecked(device));
    const std::uint64_t again = Stored(device).CheckEpoch;
    EXPECT_GT(again, marked);
    EXPECT_EQ(recorder.Calls().size(), 1u);  // nothing anyone sees changed the second time
    ASSERT_TRUE(ctrler.LoginDevice("admin", "new", device));
    EXPECT_GT(Stored(device).CheckEpoch, again);
}

TEST_F(DeviceCtrlerTest, DevicesTheDatabaseDoesNotHoldAreLeftAlone)
{
    const DeviceCommonInfo unknown = test::MakerCamera("02:A7:F1:00:00:99", "10.0.0.99");
    EXPECT_FALSE(ctrler.MarkUnchecked(unknown));
    EXPECT_FALSE(ctrler.LoginDevice("a", "b", unknown));
    EXPECT_EQ(database.DeviceCount(), 1u);
    EXPECT_TRUE(recorder.Calls().empty());

    // A controller with no database reports failure instead of acting.
    DeviceCtrler detached(nullptr);
    EXPECT_FALSE(detached.MarkUnchecked(unknown));
}

}  // namespace
}  // namespace orvane
