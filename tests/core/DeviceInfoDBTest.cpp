#include "core/DeviceInfoDB.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <mutex>
#include <random>
#include <thread>

#include "core/IObserver.h"

#include "RecordingObserver.h"

namespace orvane {
namespace {

DeviceCommonInfo Device(std::string mac, std::string ip = "", std::string host = "")
{
    DeviceCommonInfo r;
    r.SetMAC(mac);
    r.Addresses[DeviceCommonInfo::IP] = std::move(ip);
    r.HostName = std::move(host);
    r.ActiveIPIndex = 0;
    return r;
}

using Recorder = test::RecordingObserver;

class DeviceInfoDBTest : public ::testing::Test {
protected:
    void SetUp() override { db.Attach(&recorder); }
    DeviceInfoDB db;
    Recorder recorder;
};

TEST_F(DeviceInfoDBTest, AddStoresOnceAndNotifies)
{
    EXPECT_TRUE(db.AddDevice(Device("00:11:22:33:44:AA", "10.0.0.1")));
    DeviceCommonInfo lowerCase = Device("", "10.0.0.9");
    lowerCase.MAC = "00:11:22:33:44:aa";
    EXPECT_FALSE(db.AddDevice(lowerCase));
    EXPECT_FALSE(db.AddDevice(Device("", "10.0.0.1")));  // same address, no MAC on one side
    EXPECT_TRUE(db.AddDevice(Device("00:11:22:33:44:BB", "10.0.0.1")));

    auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, WM_DEVICES_ADDED);
    ASSERT_EQ(calls[0].devices.size(), 1u);
    EXPECT_EQ(calls[0].devices[0].MAC, "00:11:22:33:44:AA");
    EXPECT_EQ(db.DeviceCount(), 2u);
}

TEST_F(DeviceInfoDBTest, UpdateReplacesOnlyWhenContentDiffers)
{
    db.AddDevice(Device("AA", "10.0.0.1", "cam"));
    EXPECT_FALSE(db.UpdateDevice(Device("aa", "10.0.0.1", "cam")));  // same content
    EXPECT_FALSE(db.UpdateDevice(Device("BB", "10.0.0.2", "x")));    // not stored: not added
    EXPECT_EQ(db.DeviceCount(), 1u);

    DeviceCommonInfo changed = Device("AA", "10.0.0.1", "renamed");
    changed.CheckStatus = DeviceStatus::Connected;
    changed.Password = "new";
    EXPECT_TRUE(db.UpdateDevice(changed));
    DeviceCommonInfo found;
    ASSERT_TRUE(db.FindDevice(Device("AA"), found));
    EXPECT_TRUE(found.Matches(changed, false));
    EXPECT_EQ(found.Password, "new");

    EXPECT_EQ(recorder.Count(WM_DEVICES_UPDATED), 1u);
    EXPECT_EQ(recorder.Calls().back().devices[0].HostName, "renamed");
}

TEST_F(DeviceInfoDBTest, UpdateWalksPastSameDeviceWithEqualContent)
{
    // Two stored records are the same device as the updates: one by address (no
    // MAC) and one by MAC.
    ASSERT_TRUE(db.AddDevice(Device("", "10.0.0.1", "cam")));
    ASSERT_TRUE(db.AddDevice(Device("AA", "10.0.0.2", "cam")));

    // The first does not show the hardware address yet (it is content too), so it takes
    // the update and the walk stops there.
    EXPECT_TRUE(db.UpdateDevice(Device("AA", "10.0.0.1", "cam")));
    DeviceList all;
    db.CopyAll(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].MAC, "AA");
    EXPECT_EQ(all[1].Address(0), "10.0.0.2");
    // Now it shows this content: an equal update walks past it to the second.
    EXPECT_TRUE(db.UpdateDevice(Device("AA", "10.0.0.1", "cam")));
    db.CopyAll(all);
    EXPECT_EQ(all[1].Address(0), "10.0.0.1");

    // New content: the first same device takes it and the walk stops there.
    EXPECT_TRUE(db.UpdateDevice(Device("AA", "10.0.0.1", "cam2")));
    db.CopyAll(all);
    EXPECT_EQ(all[0].MAC, "AA");
    EXPECT_EQ(all[0].HostName, "cam2");
    EXPECT_EQ(all[1].HostName, "cam");

    // Both now match by MAC; the one still differing gets the next update.
    EXPECT_TRUE(db.UpdateDevice(Device("AA", "10.0.0.1", "cam2")));
    db.CopyAll(all);
    EXPECT_EQ(all[1].HostName, "cam2");
    EXPECT_FALSE(db.UpdateDevice(Device("AA", "10.0.0.1", "cam2")));
    EXPECT_EQ(recorder.Count(WM_DEVICES_UPDATED), 4u);
}

TEST_F(DeviceInfoDBTest, FindAndCopyKeepInsertionOrder)
{
    for (int i = 0; i < 5; ++i)
        db.AddDevice(Device("M" + std::to_string(i), "10.0.0." + std::to_string(i)));
    DeviceList all{Device("junk")};
    db.CopyAll(all);
    ASSERT_EQ(all.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all[static_cast<std::size_t>(i)].MAC, "M" + std::to_string(i));

    DeviceCommonInfo found;
    EXPECT_TRUE(db.FindDevice(Device("", "10.0.0.3"), found));
    EXPECT_EQ(found.MAC, "M3");
    EXPECT_TRUE(db.ContainsDevice(Device("m4")));
    EXPECT_FALSE(db.FindDevice(Device("M9"), found));
    EXPECT_EQ(found.MAC, "M3");  // untouched on a miss
}

TEST_F(DeviceInfoDBTest, RetainRemovesOthersAndNotifiesOnce)
{
    for (int i = 0; i < 4; ++i)
        db.AddDevice(Device("M" + std::to_string(i), "", "stored" + std::to_string(i)));
    db.AddDevice(Device("", "10.0.0.7", "no-mac"));

    // Keep everything: nothing sent. The stored record, not the keep entry, stays.
    db.RetainDevices({Device("M0", "", "keep"), Device("M1"), Device("M2"), Device("m3"), Device("", "10.0.0.7")});
    EXPECT_EQ(recorder.Count(WM_DEVICES_REMOVED), 0u);
    DeviceCommonInfo found;
    ASSERT_TRUE(db.FindDevice(Device("M0"), found));
    EXPECT_EQ(found.HostName, "stored0");

    // M1 and M3 go; the MAC-less record is kept through a keep entry found by address.
    db.RetainDevices({Device("M0"), Device("M2"), Device("ZZ", "10.0.0.7")});
    auto calls = recorder.Calls();
    ASSERT_EQ(calls.back().code, WM_DEVICES_REMOVED);
    ASSERT_EQ(calls.back().devices.size(), 2u);
    EXPECT_EQ(calls.back().devices[0].MAC, "M1");
    EXPECT_EQ(calls.back().devices[1].MAC, "M3");
    EXPECT_EQ(db.DeviceCount(), 3u);

    db.RetainDevices({});
    EXPECT_EQ(recorder.Count(WM_DEVICES_REMOVED), 2u);
    EXPECT_EQ(recorder.Calls().back().devices.size(), 3u);
    EXPECT_EQ(db.DeviceCount(), 0u);
    EXPECT_TRUE(db.AddDevice(Device("M1")));  // the index forgot the removed records
}

// A merge that changes one field of whatever is stored (nothing for a new device).
DeviceInfoDB::Merge SetHost(std::string host)
{
    return [host](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
        if (stored == nullptr)
            return std::nullopt;
        DeviceCommonInfo changed = *stored;
        changed.HostName = host;
        return changed;
    };
}

TEST_F(DeviceInfoDBTest, MergeLooksUpChangesAndStoresInOneStep)
{
    // A new device: the merge is given nothing and its record is appended, in a new
    // check epoch.
    const auto add = [](const DeviceCommonInfo& record) {
        return [record](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
            if (stored != nullptr)
                return std::nullopt;
            return record;
        };
    };
    EXPECT_EQ(db.MergeDevice(Device("AA"), add(Device("AA", "10.0.0.1", "cam"))), MergeOutcome::Added);
    EXPECT_EQ(db.MergeDevice(Device("BB"), SetHost("x")), MergeOutcome::NotStored);  // declined
    DeviceCommonInfo found;
    ASSERT_TRUE(db.FindDevice(Device("AA"), found));
    const std::uint64_t epoch = found.CheckEpoch;
    EXPECT_NE(epoch, 0u);

    // A change, no change, and a change of the working address only: each stored
    // change is told, in the epoch the device had.
    EXPECT_EQ(db.MergeDevice(Device("aa"), SetHost("gate")), MergeOutcome::Updated);
    EXPECT_EQ(db.MergeDevice(Device("AA"), SetHost("gate")), MergeOutcome::NotStored);
    const auto workingAddress = [](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
        DeviceCommonInfo changed = *stored;
        changed.ActiveIPIndex = DeviceCommonInfo::ZeroConfIP;
        return changed;
    };
    EXPECT_EQ(db.MergeDevice(Device("AA"), workingAddress), MergeOutcome::Updated);
    ASSERT_TRUE(db.FindDevice(Device("AA"), found));
    EXPECT_EQ(found.HostName, "gate");
    EXPECT_EQ(found.ActiveIPIndex, DeviceCommonInfo::ZeroConfIP);
    EXPECT_EQ(found.CheckEpoch, epoch);
    EXPECT_EQ(recorder.Count(WM_DEVICES_ADDED), 1u);
    EXPECT_EQ(recorder.Count(WM_DEVICES_UPDATED), 2u);
    EXPECT_EQ(recorder.Calls().back().devices.at(0).ActiveIPIndex, DeviceCommonInfo::ZeroConfIP);

    // A restart moves the epoch on even when nothing anyone sees changes, and tells
    // nobody; a caller's epoch never overrides the database's.
    EXPECT_EQ(db.MergeDevice(Device("AA"), SetHost("gate"), CheckRestart::Yes), MergeOutcome::Updated);
    ASSERT_TRUE(db.FindDevice(Device("AA"), found));
    EXPECT_GT(found.CheckEpoch, epoch);
    EXPECT_EQ(recorder.Calls().size(), 3u);
    DeviceCommonInfo stale = found;
    stale.CheckEpoch = epoch;
    stale.HostName = "renamed";
    EXPECT_TRUE(db.UpdateDevice(stale));
    DeviceCommonInfo after;
    ASSERT_TRUE(db.FindDevice(Device("AA"), after));
    EXPECT_EQ(after.CheckEpoch, found.CheckEpoch);
}

TEST_F(DeviceInfoDBTest, MergeForANewDeviceThatIsStoredUnderAnotherIdentity)
{
    ASSERT_TRUE(db.AddDevice(Device("AA", "10.0.0.1", "stored")));
    // Looked up by an address the device no longer has; the record made for it names
    // its hardware address, so the merge is asked again with the stored record.
    std::vector<bool> given;
    const auto merge = [&](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
        given.push_back(stored != nullptr);
        DeviceCommonInfo record = stored != nullptr ? *stored : Device("AA", "10.0.0.9");
        record.Addresses[DeviceCommonInfo::IP] = "10.0.0.9";
        return record;
    };
    EXPECT_EQ(db.MergeDevice(Device("", "10.0.0.9"), merge), MergeOutcome::Updated);
    EXPECT_EQ(given, (std::vector<bool>{false, true}));
    DeviceList all;
    db.CopyAll(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].HostName, "stored");
    EXPECT_EQ(all[0].Address(DeviceCommonInfo::IP), "10.0.0.9");
}

TEST_F(DeviceInfoDBTest, MergeThatChangesEveryIdentityFieldIsToldAsRemoveAndAdd)
{
    ASSERT_TRUE(db.AddDevice(Device("", "10.0.0.1", "cam")));
    const auto move = [](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
        DeviceCommonInfo moved = *stored;
        moved.Addresses[DeviceCommonInfo::IP] = "10.0.0.2";
        return moved;
    };
    EXPECT_EQ(db.MergeDevice(Device("", "10.0.0.1"), move), MergeOutcome::Updated);
    const auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].code, WM_DEVICES_REMOVED);
    EXPECT_EQ(calls[1].devices.at(0).Address(DeviceCommonInfo::IP), "10.0.0.1");
    EXPECT_EQ(calls[2].code, WM_DEVICES_ADDED);
    EXPECT_EQ(calls[2].devices.at(0).Address(DeviceCommonInfo::IP), "10.0.0.2");
    EXPECT_EQ(db.DeviceCount(), 1u);
}

TEST(DeviceInfoDBObservers, AttachAndDetachRules)
{
    DeviceInfoDB first, second;
    Recorder a, b;
    first.Attach(&a);
    first.Attach(&a);   // repeat ignored
    second.Attach(&a);  // attached elsewhere: ignored
    EXPECT_EQ(a.GetSubject(), &first);

    second.Detach(&b);  // never attached: untouched
    EXPECT_FALSE(b.HasSubject());
    second.Detach(&a);  // not in this list: untouched
    EXPECT_EQ(a.GetSubject(), &first);

    first.Attach(&b);
    b.SetEnabled(false);
    first.AddDevice(Device("AA"));
    EXPECT_EQ(a.Calls().size(), 1u);
    EXPECT_EQ(b.Calls().size(), 0u);  // disabled observers stay attached but are not called

    first.Detach(&a);
    EXPECT_FALSE(a.HasSubject());
    first.AddDevice(Device("BB"));
    EXPECT_EQ(a.Calls().size(), 1u);
    second.Attach(&a);
    EXPECT_EQ(a.GetSubject(), &second);
}

TEST(DeviceInfoDBObservers, DestroyedObserverLeavesTheList)
{
    DeviceInfoDB db;
    {
        Recorder temporary;
        db.Attach(&temporary);
    }
    EXPECT_TRUE(db.AddDevice(Device("AA")));  // would call a destroyed observer otherwise

    Recorder survivor;
    {
        DeviceInfoDB shortLived;
        shortLived.Attach(&survivor);
    }
    EXPECT_FALSE(survivor.HasSubject());
}

// Calls back into the database from Update, on this thread and on another one.
// The other thread would block forever if the database still held its lock.
class CallingBack : public IObserver {
public:
    explicit CallingBack(DeviceInfoDB& db) : db_(db) {}
    void Update(int, const DeviceList& devices) override
    {
        DeviceList all;
        db_.CopyAll(all);
        seenOnThisThread = all.size();
        std::thread other([&] {
            DeviceCommonInfo found;
            foundOnOtherThread = db_.FindDevice(devices.front(), found);
        });
        other.join();
    }
    std::size_t seenOnThisThread = 0;
    bool foundOnOtherThread = false;

private:
    DeviceInfoDB& db_;
};

TEST(DeviceInfoDBObservers, ObserversRunWithoutTheLock)
{
    DeviceInfoDB db;
    CallingBack observer(db);
    db.Attach(&observer);
    ASSERT_TRUE(db.AddDevice(Device("AA")));
    EXPECT_EQ(observer.seenOnThisThread, 1u);
    EXPECT_TRUE(observer.foundOnOtherThread);
}

// The address index must answer exactly like a plain walk over the list.
class ReferenceList {
public:
    bool Add(const DeviceCommonInfo& r)
    {
        for (auto& s : list)
            if (s.Matches(r, true))
                return false;
        list.push_back(r);
        return true;
    }
    bool Update(const DeviceCommonInfo& r)
    {
        for (auto& s : list) {
            if (!s.Matches(r, true) || s.Matches(r, false))
                continue;
            s = r;
            return true;
        }
        return false;
    }
    bool Find(const DeviceCommonInfo& r, DeviceCommonInfo& found) const
    {
        for (auto& s : list) {
            if (s.Matches(r, true)) {
                found = s;
                return true;
            }
        }
        return false;
    }
    void Retain(const DeviceList& keep)
    {
        DeviceList kept;
        for (auto& s : list)
            for (auto& k : keep)
                if (k.Matches(s, true)) {
                    kept.push_back(s);
                    break;
                }
        list = kept;
    }
    DeviceList list;
};

TEST(DeviceInfoDBIndex, AgreesWithPlainWalk)
{
    std::mt19937 random(12345);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto randomRecord = [&] {
        const char* macs[] = {"", "", "aa", "AA", "bb", "cc", "Dd", "dD"};
        const char* ips[] = {"", "1", "2", "3"};
        DeviceCommonInfo r;
        r.MAC = macs[pick(8)];  // deliberately not through SetMAC: mixed case stays
        r.Addresses[0] = ips[pick(4)];
        r.Addresses[1] = ips[pick(4)];
        r.Addresses[2] = ips[pick(4)];
        if (pick(4) == 0)
            r.ONVIFServiceURI = ips[pick(4)];
        r.HostName = std::to_string(pick(3));
        return r;
    };

    DeviceInfoDB db;
    ReferenceList reference;
    for (int step = 0; step < 20000; ++step) {
        DeviceCommonInfo r = randomRecord();
        switch (pick(10)) {
        case 0:
        case 1:
        case 2: ASSERT_EQ(db.AddDevice(r), reference.Add(r)) << step; break;
        case 3:
        case 4:
        case 5: ASSERT_EQ(db.UpdateDevice(r), reference.Update(r)) << step; break;
        case 6:
        case 7:
        case 8: {
            DeviceCommonInfo a, b;
            bool found = db.FindDevice(r, a);
            ASSERT_EQ(found, reference.Find(r, b)) << step;
            if (found) {
                ASSERT_TRUE(a.Matches(b, false) && a.MAC == b.MAC) << step;
            }
            break;
        }
        default: {
            DeviceList keep;
            for (int k = pick(4); k > 0; --k)
                keep.push_back(randomRecord());
            db.RetainDevices(keep);
            reference.Retain(keep);
            break;
        }
        }
        if (step % 500 == 0) {
            DeviceList all;
            db.CopyAll(all);
            ASSERT_EQ(all.size(), reference.list.size()) << step;
            for (std::size_t i = 0; i < all.size(); ++i)
                ASSERT_TRUE(all[i].Matches(reference.list[i], false) && all[i].MAC == reference.list[i].MAC);
        }
    }
}

// Several threads add, find, update and prune the same devices at once.
class CountingObserver : public IObserver {
public:
    void Update(int code, const DeviceList& devices) override
    {
        std::lock_guard lock(mutex);
        for (const auto& d : devices) {
            if (code == WM_DEVICES_ADDED)
                ++added[d.MAC];
            else if (code == WM_DEVICES_UPDATED) {
                ++updated[d.MAC];
                lastPort[d.MAC] = d.VideoPort;
            } else if (code == WM_DEVICES_REMOVED)
                removed.push_back(d.MAC);
        }
    }
    std::mutex mutex;
    std::map<std::string, int> added, updated, lastPort;
    std::vector<std::string> removed;
};

TEST(DeviceInfoDBStress, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kDevices = 120;
    constexpr int kRounds = 25;
    auto mac = [](int d) { return "02:A7:F1:00:00:" + std::to_string(100 + d); };
    auto record = [&](int d, int version) {
        DeviceCommonInfo r = Device(mac(d), "127.0.1." + std::to_string(d));
        r.VideoPort = version;
        r.HostName = "h" + std::to_string(version);  // must always agree with VideoPort
        return r;
    };
    DeviceList permanent;
    for (int d = 0; d < kDevices; ++d)
        permanent.push_back(record(d, 0));

    DeviceInfoDB db;
    CountingObserver observer;
    db.Attach(&observer);
    std::vector<int> version(kDevices, 0);  // each device's version, written by its one owner
    std::atomic<int> addsStored{0};
    std::atomic<int> tornReads{0};
    std::atomic<int> failedUpdates{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (int d = 0; d < kDevices; ++d)
                    addsStored += db.AddDevice(record(d, 0));
                for (int d = 0; d < kDevices; ++d) {
                    DeviceCommonInfo found;
                    if (db.FindDevice(record(d, 0), found) && found.HostName != "h" + std::to_string(found.VideoPort))
                        ++tornReads;
                    if (d % kThreads == t && !db.UpdateDevice(record(d, ++version[static_cast<std::size_t>(d)])))
                        ++failedUpdates;
                }
                if (t == 0) {
                    // Transient devices come and go while the others work.
                    for (int x = 0; x < 10; ++x)
                        db.AddDevice(Device("TT:" + std::to_string(x), "", "h0"));
                    db.RetainDevices(permanent);
                } else {
                    DeviceList all;
                    db.CopyAll(all);
                    for (const auto& r : all)
                        if (r.HostName != "h" + std::to_string(r.VideoPort))
                            ++tornReads;
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();

    EXPECT_EQ(addsStored.load(), kDevices);
    EXPECT_EQ(tornReads.load(), 0);
    EXPECT_EQ(failedUpdates.load(), 0);
    std::lock_guard lock(observer.mutex);
    for (int d = 0; d < kDevices; ++d) {
        const std::string m = mac(d);
        EXPECT_EQ(observer.added[m], 1) << m;
        EXPECT_EQ(observer.updated[m], kRounds) << m;
        EXPECT_EQ(observer.lastPort[m], kRounds) << m;
        DeviceCommonInfo found;
        ASSERT_TRUE(db.FindDevice(record(d, 0), found));
        EXPECT_EQ(found.VideoPort, kRounds) << m;  // the last update is the one stored
    }
    for (const auto& m : observer.removed)
        EXPECT_EQ(m.rfind("TT:", 0), 0u) << m;
    EXPECT_EQ(db.DeviceCount(), static_cast<std::size_t>(kDevices));
}

// Writers that each add one to a counter field of the same devices: none is lost, and
// every observer sees each device's values in the order they were stored, so the last
// one it is told is the one the database holds.
TEST(DeviceInfoDBStress, MergesLoseNothingAndAreToldInStoreOrder)
{
    constexpr int kThreads = 4;
    constexpr int kDevices = 8;
    constexpr int kRounds = 300;
    DeviceInfoDB db;
    class OrderWatch : public IObserver {
    public:
        void Update(int code, const DeviceList& devices) override
        {
            std::lock_guard lock(mutex);
            for (const auto& d : devices) {
                if (code == WM_DEVICES_UPDATED && d.VideoPort <= last[d.MAC])
                    ++outOfOrder;
                last[d.MAC] = d.VideoPort;
            }
        }
        std::mutex mutex;
        std::map<std::string, int> last;
        int outOfOrder = 0;
    } watch;
    db.Attach(&watch);
    for (int d = 0; d < kDevices; ++d)
        ASSERT_TRUE(db.AddDevice(Device("M" + std::to_string(d))));

    const auto increment = [](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
        if (stored == nullptr)
            return std::nullopt;
        DeviceCommonInfo next = *stored;
        ++next.VideoPort;
        return next;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
                for (int d = 0; d < kDevices; ++d)
                    EXPECT_EQ(db.MergeDevice(Device("M" + std::to_string(d)), increment), MergeOutcome::Updated);
        });
    for (auto& thread : threads)
        thread.join();

    std::lock_guard lock(watch.mutex);
    EXPECT_EQ(watch.outOfOrder, 0);
    for (int d = 0; d < kDevices; ++d) {
        DeviceCommonInfo found;
        ASSERT_TRUE(db.FindDevice(Device("M" + std::to_string(d)), found));
        EXPECT_EQ(found.VideoPort, kThreads * kRounds);
        EXPECT_EQ(watch.last[found.MAC], kThreads * kRounds);
    }
    db.Detach(&watch);
}

}  // namespace
}  // namespace orvane
