/*
 * Tests the device spec as an observer attached to DeviceInfoDB. It keeps a config text per
 * hardware address, and only for devices the database currently holds. It drops writes for unknown
 * addresses and answers GetDeviceConfig with a parsed KeyValueList. The tests also check that
 * unknown notification codes are ignored, that destruction detaches the spec from the database,
 * and that concurrent updates, writes and reads run side by side.
 */
#include "core/MorvexDeviceSpec.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/DeviceInfoDB.h"

namespace orvane {
namespace {

// Builds a device record with only a hardware address and an IP address set.
DeviceCommonInfo Device(const char* mac, const char* ip)
{
    DeviceCommonInfo r;
    r.SetMAC(mac);
    r.Addresses[DeviceCommonInfo::IP] = ip;
    return r;
}

TEST(MorvexDeviceSpec, FollowsTheDatabase)
{
    DeviceInfoDB db;
    MorvexDeviceSpec spec;
    // Once attached, the spec hears about the database's additions, updates and removals.
    db.Attach(&spec);
    KeyValueList list;

    spec.SetDeviceConfig("AA", "early=1");  // before the device is added: dropped
    // The device is added as "aa" and later found under "AA".
    db.AddDevice(Device("aa", "10.0.0.1"));
    ASSERT_TRUE(spec.GetDeviceConfig("AA", list));
    EXPECT_TRUE(list.Empty());
    // A device with no stored config yields an empty list with the default '&' separator.
    EXPECT_EQ(list.ItemSeparator(), '&');

    spec.SetDeviceConfig("AA", "total_ch=4\nhttp_port=80\n");
    DeviceCommonInfo changed = Device("AA", "10.0.0.2");
    ASSERT_TRUE(db.UpdateDevice(changed));  // an update keeps what the checker stored
    ASSERT_TRUE(spec.GetDeviceConfig("AA", list));
    EXPECT_EQ(list.Get("total_ch"), "4");
    // Stored config text is parsed with '\n' as the item separator.
    EXPECT_EQ(list.ItemSeparator(), '\n');

    db.AddDevice(Device("", "10.0.0.9"));  // no hardware address: no list
    EXPECT_FALSE(spec.GetDeviceConfig("", list));

    // Retaining an empty set removes every device, and the spec drops their configs with them.
    db.RetainDevices({});
    EXPECT_FALSE(spec.GetDeviceConfig("AA", list));
    spec.SetDeviceConfig("AA", "late=1");  // after removal: dropped
    EXPECT_FALSE(spec.GetDeviceConfig("AA", list));
}

TEST(MorvexDeviceSpec, IgnoresOtherCodesAndLeavesTheSubjectWhenDestroyed)
{
    DeviceInfoDB db;
    {
        MorvexDeviceSpec spec;
        // A notification with an unrecognised code creates no entry.
        spec.Update(4242, {Device("AA", "1")});
        KeyValueList list;
        EXPECT_FALSE(spec.GetDeviceConfig("AA", list));
        db.Attach(&spec);
    }
    // The spec was destroyed while attached, so this addition must not reach it.
    EXPECT_TRUE(db.AddDevice(Device("BB", "2")));
}

TEST(MorvexDeviceSpec, ConcurrentWritersAndReaders)
{
    MorvexDeviceSpec spec;
    std::vector<std::thread> threads;
    // Thread 0 adds and removes 20 addresses, thread 1 writes configs, and threads 2 and 3 read.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&spec, t] {
            for (int i = 0; i < 500; ++i) {
                std::string mac = "M" + std::to_string(i % 20);
                DeviceCommonInfo r;
                r.MAC = mac;
                if (t == 0)
                    spec.Update(i % 7 == 0 ? WM_DEVICES_REMOVED : WM_DEVICES_ADDED, {r});
                else if (t == 1)
                    spec.SetDeviceConfig(mac, "n=" + std::to_string(i));
                else {
                    KeyValueList list;
                    // A read may find the device absent or its config not yet written, so only a
                    // non-empty list is checked for its value.
                    if (spec.GetDeviceConfig(mac, list) && !list.Empty()) {
                        EXPECT_FALSE(list.Get("n").empty());
                    }
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
}

}  // namespace
}  // namespace orvane
