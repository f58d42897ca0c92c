// Search, check, refresh and exit running together for about a minute
// (ORVANE_STRESS_SECONDS changes it) against a network whose devices change under
// them: passwords change, devices move and some hang. Meant for the ThreadSanitizer
// and AddressSanitizer builds as much as for the normal one. Every exit must end
// within its bound and the database must never hold a device twice.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FaultNetwork.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kMacBlock = 151;  // the hardware addresses\' fourth byte

std::chrono::seconds StressTime()
{
    const char* text = std::getenv("ORVANE_STRESS_SECONDS");
    const int seconds = text ? std::atoi(text) : 60;
    return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

void ExpectOneRecordPerDevice(const DeviceInfoDB& database)
{
    DeviceList all;
    database.CopyAll(all);
    std::map<std::string, int> perMac;
    for (const DeviceCommonInfo& record : all)
        if (!record.MAC.empty())
            ++perMac[record.MAC];
    for (const auto& [mac, count] : perMac)
        EXPECT_EQ(count, 1) << mac;
}

TEST(Stress, SearchCheckRefreshAndExitTogether)
{
    std::vector<devsim::DeviceSpec> specs;
    for (int host = 1; host <= 16; ++host) {
        specs.push_back(test::MakerDevice(test::MakerMac(kMacBlock, 0, host), test::Loopback(0, host)));
        if (host % 4 == 0)
            specs.back().wsd = specs.back().onvif = true;
    }
    for (int host = 1; host <= 8; ++host)
        specs.push_back(test::OnvifDevice(test::OtherMac(kMacBlock, 1, host), test::Loopback(1, host)));
    // A few that keep probes busy until the exit aborts them.
    specs[3].faults.push_back(faults::FaultOf(devsim::FaultKind::Hang, devsim::kServiceWeb));
    specs[17].faults.push_back(faults::FaultOf(devsim::FaultKind::Trickle, devsim::kServiceOnvif));
    devsim::Fault slow = faults::FaultOf(devsim::FaultKind::Slow, devsim::kServiceWeb | devsim::kServiceOnvif);
    slow.delayMs = 1500;
    specs[5].faults.push_back(slow);

    auto simulator = test::StartSimulator(specs);
    ASSERT_TRUE(simulator);
    const SearchReach targets = test::ReachOf(test::TargetsFor(specs));

    // The network changes while Orvane works: logins change and change back.
    std::atomic<bool> done{false};
    std::thread changer([&] {
        std::mt19937 random(14);
        int round = 0;
        while (!done.load()) {
            const devsim::DeviceSpec& spec = specs[random() % specs.size()];
            std::string ignored;
            simulator->ModifyDevice(spec.Id(), {{"password", round % 2 ? "qilto" : "changed"}}, ignored);
            ++round;
            std::this_thread::sleep_for(200ms);
        }
    });

    const auto end = Clock::now() + StressTime();
    std::mt19937 random(7);
    int lives = 0, refreshes = 0;
    while (Clock::now() < end) {
        faults::Application app(targets, 200ms);
        // A reader like the views: copies the list over and over.
        std::atomic<bool> stopReading{false};
        std::thread reader([&] {
            while (!stopReading.load()) {
                DeviceList all;
                app.database.CopyAll(all);
                for (const DeviceCommonInfo& record : all)
                    (void)record.ServiceURIForActiveIP();
                std::this_thread::sleep_for(5ms);
            }
        });
        app.StartDiscovery(std::chrono::milliseconds(random() % 300));
        const int steps = 1 + static_cast<int>(random() % 4);
        for (int step = 0; step < steps && Clock::now() < end; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 2000));
            app.Refresh();
            ++refreshes;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1500));
        const auto took = app.Exit();
        EXPECT_LT(took, 20s) << "exit of life " << lives;
        stopReading = true;
        reader.join();
        ExpectOneRecordPerDevice(app.database);
        ++lives;
    }
    done = true;
    changer.join();
    RecordProperty("lives", lives);
    RecordProperty("refreshes", refreshes);
    EXPECT_GT(lives, 0);
}

}  // namespace
}  // namespace orvane
