// The user's commands racing the background work on the same devices: check rounds
// and searches run while Log In and Not Checked marks (what an address assignment or a
// restart leaves) are made from two threads. A login must never be lost to a stale
// copy, and the first check result after a mark must be one probed after it, never
// an older one that was still running when the mark was made. Meant for the
// ThreadSanitizer build as much as for the normal one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FaultNetwork.h"
#include "commands/DeviceCtrler.h"
#include "core/IObserver.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr int kMacBlock = 151;  // the hardware addresses\' fourth byte
constexpr int kDevices = 6;
constexpr int kCycles = 5;

// Watches the notifications, which arrive in the order the changes were stored: after a
// device's Not Checked mark, the first status that is a result must be the expected one.
class FirstResultWatch final : public IObserver {
public:
    // The next mark of `mac` expects `status` from the first check after it.
    void Expect(const std::string& mac, DeviceStatus status)
    {
        std::lock_guard lock(lock_);
        expected_[mac] = status;
        awaiting_[mac] = false;
    }

    void Update(int code, const DeviceList& devices) override
    {
        if (code != WM_DEVICES_UPDATED && code != WM_DEVICES_ADDED)
            return;
        std::lock_guard lock(lock_);
        for (const DeviceCommonInfo& record : devices) {
            auto expected = expected_.find(record.MAC);
            if (expected == expected_.end())
                continue;
            if (record.CheckStatus == DeviceStatus::NotChecked) {
                awaiting_[record.MAC] = true;
            } else if (awaiting_[record.MAC]) {
                awaiting_[record.MAC] = false;
                ++results_;
                if (record.CheckStatus != expected->second)
                    wrong_.push_back(record.MAC + " got " + std::string(StatusText(record.CheckStatus)));
            }
        }
    }

    int Results() const
    {
        std::lock_guard lock(lock_);
        return results_;
    }
    std::vector<std::string> Wrong() const
    {
        std::lock_guard lock(lock_);
        return wrong_;
    }

private:
    mutable std::mutex lock_;
    std::map<std::string, DeviceStatus> expected_;
    std::map<std::string, bool> awaiting_;
    int results_ = 0;
    std::vector<std::string> wrong_;
};

TEST(CommandRace, LoginsAndNotCheckedMarksSurviveChecksAndSearches)
{
    std::vector<devsim::DeviceSpec> specs;
    for (int host = 1; host <= kDevices; ++host) {
        specs.push_back(test::MakerDevice(test::MakerMac(kMacBlock, 4, host), test::Loopback(4, host)));
        if (host % 3 == 0)
            specs.back().wsd = specs.back().onvif = true;
        // Slow answers keep checks in flight while the commands come.
        devsim::Fault slow = faults::FaultOf(devsim::FaultKind::Slow, devsim::kServiceWeb);
        slow.delayMs = 250;
        specs.back().faults.push_back(slow);
    }
    auto simulator = test::StartSimulator(specs);
    ASSERT_TRUE(simulator);
    const SearchReach targets = test::ReachOf(test::TargetsFor(specs));

    faults::Application app(targets, 50ms);
    FirstResultWatch watch;
    app.database.Attach(&watch);
    app.StartDiscovery(100ms);
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            for (const devsim::DeviceSpec& spec : specs) {
                const auto record = app.Find(spec.mac);
                if (!record || record->CheckStatus == DeviceStatus::NotChecked)
                    return false;
            }
            return true;
        },
        60s));

    // Searches start and stop over and over, as a user's would.
    std::atomic<bool> done{false};
    std::thread searcher([&] {
        while (!done.load()) {
            std::this_thread::sleep_for(300ms);
            app.finder->StopSearch();
            app.finder->StartSearch(kSearchProtocolMaker);
            app.finder->StartSearch(kSearchProtocolOnvif);
        }
    });

    DeviceCtrler ctrler(&app.database);
    std::atomic<int> lostLogins{0};
    std::atomic<int> timedOut{0};
    const auto commands = [&](int first, unsigned seed) {
        std::mt19937 random(seed);
        const std::vector<std::string> passwords{"qilto", "other", "spare"};
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            std::map<std::string, std::string> loggedIn;
            for (int i = first; i < kDevices; i += 2) {
                const devsim::DeviceSpec& spec = specs[static_cast<std::size_t>(i)];
                const auto record = app.Find(spec.mac);
                ASSERT_TRUE(record);
                // Log In, then the device's own password changes and the command that
                // changed it marks the device Not Checked.
                const std::string password = passwords[random() % passwords.size()];
                ASSERT_TRUE(ctrler.LoginDevice("admin", password, *record));
                loggedIn[spec.mac] = password;
                const std::string devicePassword = cycle % 2 ? "qilto" : "other";
                std::string ignored;
                ASSERT_TRUE(simulator->ModifyDevice(spec.Id(), {{"password", devicePassword}}, ignored));
                watch.Expect(spec.mac, password == devicePassword ? DeviceStatus::Connected : DeviceStatus::NeedLogin);
                ASSERT_TRUE(ctrler.MarkUnchecked(*record));
            }
            for (const auto& [mac, password] : loggedIn) {
                if (!test::WaitUntil(
                        [&] {
                            const auto record = app.Find(mac);
                            return record && record->CheckStatus != DeviceStatus::NotChecked;
                        },
                        60s))
                    ++timedOut;
                const auto record = app.Find(mac);
                if (!record || record->UserName != "admin" || record->Password != password)
                    ++lostLogins;
            }
        }
    };
    std::thread even(commands, 0, 3u);
    std::thread odd(commands, 1, 5u);
    even.join();
    odd.join();
    done = true;
    searcher.join();
    app.Exit();
    app.database.Detach(&watch);

    EXPECT_EQ(lostLogins.load(), 0);
    EXPECT_EQ(timedOut.load(), 0);
    EXPECT_TRUE(watch.Wrong().empty()) << watch.Wrong().front();
    // Nearly every mark was followed by a result the watch saw (a mark of a device still
    // never checked is silent, but every device was checked before the first cycle).
    EXPECT_GE(watch.Results(), kDevices * kCycles / 2);
}

}  // namespace
}  // namespace orvane
