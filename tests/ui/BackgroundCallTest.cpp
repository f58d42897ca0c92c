// Long device commands: the blocking call runs elsewhere while the window's
// thread goes on handling events, and the command's calls keep their order.

#include <QTimer>

#include <thread>

#include "UiTestSupport.h"
#include "ui/BackgroundCall.h"
#include "ui/ResponsiveCommandServices.h"

namespace orvane::test {
namespace {

// Records the calls, each taking a while, and on which thread they ran.
class SlowSearchCommands final : public ISearchCommands {
public:
    int SetAssignIP(std::uint32_t, const std::string& mac, const std::string&, const std::string& newIP) override {
        return Record("assign " + mac + " " + newIP);
    }
    int DeviceAssignIP(std::uint32_t, const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&) override {
        return Record("onvif assign");
    }
    int SetMaintenanceCmd(std::uint32_t, int code, const std::string& mac, const std::string&) override {
        return Record("maintenance " + std::to_string(code) + " " + mac);
    }
    int DeviceReboot(std::uint32_t, const std::string&, const std::string&, const std::string&) override {
        return Record("reboot");
    }
    int DeviceReset(std::uint32_t, const std::string&, const std::string&, const std::string&) override {
        return Record("reset");
    }
    int DeviceFactoryDefault(std::uint32_t, const std::string&, const std::string&, const std::string&) override {
        return Record("factory default");
    }

    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;

private:
    // Each call sleeps 150 ms, then records its text and thread; the returned value is its
    // position in calls, so the first call returns 1, the second 2 and so on.
    int Record(std::string call) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        calls.push_back(std::move(call));
        threads.push_back(std::this_thread::get_id());
        return static_cast<int>(calls.size());
    }
};

TEST(BackgroundCallTest, TheWindowKeepsHandlingEventsWhileACommandWaits) {
    SlowSearchCommands slow;
    // The responsive wrapper forwards each call to the slow commands, so the recorded calls show
    // what it passed on and where.
    ResponsiveSearchCommands responsive(slow);
    QWidget window;
    window.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer counts how often this thread handles events; three 150 ms calls take at least
    // 450 ms, so more than 5 ticks means events were handled while the calls ran.
    timer.start(10);
    {
        // The assertions below expect calls made inside this scope to run on another thread while
        // the window's thread keeps handling events.
        ResponsiveCommandScope scope(&window);
        EXPECT_EQ(responsive.SetAssignIP(1, "02:A7:F1:00:00:01", "10.0.0.1", "10.0.0.21"), 1);
        EXPECT_EQ(responsive.SetMaintenanceCmd(1, 1006, "02:A7:F1:00:00:02", "10.0.0.2"), 2);
        EXPECT_EQ(responsive.DeviceReboot(0x10000000, "http://10.0.0.3/onvif/device_service", "admin", "pw"), 3);
    }
    // The expected return values 1, 2, 3 and the recorded order show the calls ran one after
    // another, in the order made.
    EXPECT_GT(ticks, 5) << "timers fired while the calls ran";
    EXPECT_EQ(slow.calls, std::vector<std::string>({"assign 02:A7:F1:00:00:01 10.0.0.21",
                                                    "maintenance 1006 02:A7:F1:00:00:02", "reboot"}));
    // Every recorded thread must differ from the test's own thread.
    for (std::thread::id thread : slow.threads) EXPECT_NE(thread, std::this_thread::get_id());

    // Without a command scope the call simply runs here.
    responsive.DeviceReset(0x10000000, "", "", "");
    // The unscoped call is the last record and ran on the test's own thread.
    EXPECT_EQ(slow.threads.back(), std::this_thread::get_id());
}

TEST(BackgroundCallTest, ResultsComeBackFromTheWorker) {
    // A null parent is accepted; Run hands back the callable's return value.
    BackgroundCall call(nullptr, QStringLiteral("waiting"));
    // Run returns only after the callable has finished, so a void callable's side effect is
    // visible right after it.
    EXPECT_EQ(call.Run([] { return std::string("done"); }), "done");
    int side = 0;
    call.Run([&] { side = 7; });
    EXPECT_EQ(side, 7);
}

}  // namespace
}  // namespace orvane::test
