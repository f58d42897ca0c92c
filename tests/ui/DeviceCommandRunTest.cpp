// Device commands from the window: one at a time, with input refused from the first
// moment, a progress window with Cancel, a result per device, and a close asked for
// meanwhile that waits for the device in hand.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "UiTestSupport.h"
#include "commands/ICommandPrompts.h"
#include "commands/ISearchCommands.h"
#include "dialogs/CCommandProgressDlg.h"
#include "dialogs/GuiWait.h"
#include "dialogs/ProgressCommandRunner.h"
#include "search/Nexara.h"
#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/ReportCtrl.h"
#include "views/CommandIds.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// Every maintenance call takes a while; the call for `silentMac` reports no answer.
class SlowSearchCommands final : public ISearchCommands {
public:
    int SetAssignIP(std::uint32_t, const std::string& mac, const std::string&, const std::string&) override
    {
        return Record(mac);
    }
    int DeviceAssignIP(std::uint32_t, const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&) override
    {
        return Record("onvif");
    }
    int SetAssignNetwork(std::uint32_t, const std::string& mac, const std::string&, const std::string&,
                         const NetworkSettings&) override
    {
        return Record(mac);
    }
    int DeviceAssignNetwork(std::uint32_t, const std::string&, const std::string&, const std::string&,
                            const NetworkSettings&, const std::string&, const std::string&) override
    {
        return Record("onvif");
    }
    int SetMaintenanceCmd(std::uint32_t, int, const std::string& mac, const std::string&) override
    {
        return Record(mac);
    }
    int DeviceReboot(std::uint32_t, const std::string&, const std::string&, const std::string&) override
    {
        return Record("onvif");
    }
    int DeviceReset(std::uint32_t, const std::string&, const std::string&, const std::string&) override
    {
        return Record("onvif");
    }
    int DeviceFactoryDefault(std::uint32_t, const std::string&, const std::string&, const std::string&) override
    {
        return Record("onvif");
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::string silentMac;
    // How long each call sleeps; a test sets 0 ms so a single device answers at once.
    std::chrono::milliseconds delay{150};
    // running counts calls in progress, overlapped counts calls that began while another ran, and
    // onWindowThread counts calls made on the QApplication's thread; they are atomics because
    // calls may run on another thread.
    std::atomic<int> running{0};
    std::atomic<int> overlapped{0};
    std::atomic<int> onWindowThread{0};

private:
    // fetch_add returns the count before this call, so any value above 0 means another call is
    // still running. calls_ is guarded by mutex_ because the test reads it through Calls() while
    // commands are running.
    int Record(const std::string& mac)
    {
        if (running.fetch_add(1) > 0)
            ++overlapped;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onWindowThread;
        std::this_thread::sleep_for(delay);
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(mac);
        }
        --running;
        // The call whose recorded text equals silentMac reports kNexaraNoReply; every other call
        // reports kNexaraOk.
        return mac == silentMac ? kNexaraNoReply : kNexaraOk;
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

class YesPrompts final : public ICommandPrompts {
public:
    bool ShowAssignIPDialog(AssignIPDialogModel&) override { return false; }
    // Answers Yes to every maintenance question and counts it; the other prompts decline or do
    // nothing.
    int ConfirmMaintenance(const MaintenanceQuestion&) override
    {
        ++confirmations;
        return kButtonYes;
    }
    bool ShowLoginDialog(std::string&, std::string&, const LoginRequest&) override { return false; }
    void ShowMessage(const std::string&) override {}
    int confirmations = 0;
};

// The number of threads of this process now.
int ThreadCount()
{
    // Reads the process status file: the "Threads:" line holds the count after its 8-character
    // prefix, so "Threads:\t5" gives 5, since stoi skips the tab. Returns -1 when the file or the
    // line is missing.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

class DeviceCommandRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainFrameOptions options;
        options.workingFolder = folder.Path();
        options.settingsFile = QString::fromStdString((folder.Path() / "settings.ini").string());
        // The frame builds its collaborators through these factories; ownership goes to the frame
        // with each unique_ptr, so the fixture's raw pointers to the fakes are only usable while
        // frame exists.
        options.makeDiscovery = [this](DeviceInfoDB&, MorvexDeviceSpec&) -> std::unique_ptr<IDiscoveryService> {
            auto fake = std::make_unique<FakeDiscovery>();
            discovery = fake.get();
            return fake;
        };
        // Counts requests to end the process instead of ending the test executable.
        options.endProcess = [this] { ++endProcessCalls; };
        options.makePrompts = [](QWidget*) -> std::unique_ptr<ICommandPrompts> {
            return std::make_unique<YesPrompts>();
        };
        options.makeSearchCommands = [this]() -> std::unique_ptr<ISearchCommands> {
            auto made = std::make_unique<SlowSearchCommands>();
            search = made.get();
            return made;
        };
        frame = std::make_unique<CMainFrame>(std::move(options));
        // An ASSERT in SetUp stops the test before its body runs when the frame cannot be created.
        ASSERT_TRUE(frame->Create());
        frame->show();
        ProcessEvents();
    }

    void TearDown() override { frame.reset(); }

    void SelectDevices(int count)
    {
        for (int n = 1; n <= count; ++n)
            frame->Database().AddDevice(MakeDevice(n));
        // The list may fill only after AddDevice returns, so the row count is awaited before rows
        // are selected.
        ASSERT_TRUE(
            WaitUntil([&] { return frame->ListView().Model().RecordCount() == static_cast<std::size_t>(count); }));
        for (int row = 0; row < count; ++row)
            frame->ListView().Grid().SelectRow(row);
    }

    // Runs `action` every `period` while the command runs (from its own timer, as a
    // click or a key would come in).
    void Meanwhile(std::chrono::milliseconds period, std::function<void()> action)
    {
        // Parented to the frame, so the timer goes with the frame in TearDown. Using the frame as
        // connection context runs action on the frame's thread, from whatever event loop runs
        // during the blocking OnCommand.
        auto* timer = new QTimer(frame.get());
        QObject::connect(timer, &QTimer::timeout, frame.get(), std::move(action));
        timer->start(period);
    }

    TempFolder folder;
    FakeDiscovery* discovery = nullptr;
    SlowSearchCommands* search = nullptr;
    int endProcessCalls = 0;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(DeviceCommandRunTest, ASecondCommandCannotStartWhileOneRunsAndInputIsRefusedFromTheFirstMoment)
{
    SelectDevices(4);
    QLineEdit probe;  // another window of the program
    probe.show();
    int attempts = 0;
    int refused = 0;
    bool windowPaintedMeanwhile = false;
    // From the very first moment (before any progress window shows) to the end.
    Meanwhile(10ms, [&] {
        // Ticks before the command starts or after it ends are ignored, so attempts counts only
        // ticks during the run.
        if (!frame->CommandRunning())
            return;
        ++attempts;
        // Typing into another window, a double click on the grid and a second Restart all arrive
        // while the command runs. The test expects the typing to leave probe empty and only the
        // first command's calls to reach the devices.
        QTest::keyClicks(&probe, QStringLiteral("x"));
        QTest::mouseDClick(frame->ListView().Grid().viewport(), Qt::LeftButton);
        if (!frame->OnCommand(cmd::kRestart) || !frame->CommandRunning())
            ++refused;
        windowPaintedMeanwhile = true;
    });
    // The progress window shows later on; its results are closed when they come.
    Meanwhile(20ms, [&] {
        // Clicks Close as soon as it becomes visible, so the results do not stay open.
        if (auto* window = frame->CommandRunner().Window(); window != nullptr && window->CloseButton()->isVisible()) {
            window->CloseButton()->click();
        }
    });
    // OnCommand blocks until the run ends while the timers above fire inside it. Afterwards
    // exactly four calls must have run, one per selected device, with none overlapping and none on
    // the window's thread.
    EXPECT_TRUE(frame->OnCommand(cmd::kRestart));
    EXPECT_FALSE(frame->CommandRunning());
    EXPECT_GT(attempts, 5);
    EXPECT_TRUE(windowPaintedMeanwhile);
    EXPECT_EQ(search->Calls().size(), 4u) << "only the first command ran";
    EXPECT_EQ(search->overlapped.load(), 0);
    EXPECT_EQ(search->onWindowThread.load(), 0);
    EXPECT_TRUE(probe.text().isEmpty()) << "typing elsewhere was refused";
    EXPECT_FALSE(GuiWait::Waiting());
    EXPECT_EQ(frame->StatusText()->text(), QStringLiteral("A command is running: wait for it to end or cancel it."));
}

TEST_F(DeviceCommandRunTest, CancelStopsAfterTheCurrentDeviceAndTheResultsListEveryDevice)
{
    SelectDevices(8);
    // The first selected device is handled first, so the first call is the one that gets no reply.
    search->silentMac = frame->ListView().Model().GetSelectedDevices().front().MAC;  // handled first
    QString progressText;
    std::map<QString, QString> outcomes;  // by MAC
    QString copied;
    Meanwhile(20ms, [&] {
        CCommandProgressDlg* window = frame->CommandRunner().Window();
        if (window == nullptr || !window->isVisible())
            return;
        // Cancel is clicked once at least two devices have been reached. The progress text is
        // captured just before, so it reads like "Restart: device N of 8, …".
        if (window->CancelButton()->isVisible() && window->CancelButton()->isEnabled() && search->Calls().size() >= 2) {
            progressText = window->ProgressLabel()->text();
            window->CancelButton()->click();
        }
        if (window->CloseButton()->isVisible()) {
            // Results are keyed by MAC, so the map has 8 entries only if every selected device has
            // its own row.
            for (int row = 0; row < window->ResultsTable()->rowCount(); ++row) {
                outcomes[window->ResultsTable()->item(row, CCommandProgressDlg::MacColumn)->text()] =
                    window->ResultsTable()->item(row, CCommandProgressDlg::ResultColumn)->text();
            }
            window->CopyButton()->click();
            copied = QApplication::clipboard()->text();
            window->CloseButton()->click();
        }
    });
    frame->OnCommand(cmd::kRestart);
    const std::size_t reached = search->Calls().size();
    EXPECT_GE(reached, 2u);
    EXPECT_LT(reached, 8u);
    EXPECT_TRUE(progressText.startsWith(QStringLiteral("Restart: device "))) << progressText.toStdString();
    EXPECT_TRUE(progressText.contains(QStringLiteral(" of 8, "))) << progressText.toStdString();
    ASSERT_EQ(outcomes.size(), 8u);
    std::map<QString, int> counts;
    for (const auto& [mac, outcome] : outcomes)
        ++counts[outcome];
    const std::vector<std::string> calls = search->Calls();
    EXPECT_EQ(calls.front(), search->silentMac);
    EXPECT_EQ(outcomes[QString::fromStdString(search->silentMac)], QStringLiteral("failed"));
    EXPECT_EQ(counts[QStringLiteral("failed")], 1);
    // For example, if Cancel stops after 3 devices are reached, then 1 row is failed, 2 are done
    // and 5 are cancelled, and 3 + 5 = 8 rows.
    EXPECT_EQ(counts[QStringLiteral("done")] + counts[QStringLiteral("failed")], static_cast<int>(reached));
    EXPECT_EQ(counts[QStringLiteral("cancelled")], static_cast<int>(8 - reached));
    // The test expects eight line breaks in the copied results for the eight devices.
    EXPECT_EQ(copied.count(QLatin1Char('\n')), 8);
}

TEST_F(DeviceCommandRunTest, OneResponsiveDeviceShowsNoWindow)
{
    SelectDevices(1);
    // With no delay the single call returns at once; no progress window may become visible.
    search->delay = 0ms;
    bool windowSeen = false;
    // Polls every 5 ms, so even a briefly shown window would be seen and closed.
    Meanwhile(5ms, [&] {
        if (auto* window = frame->CommandRunner().Window(); window != nullptr && window->isVisible()) {
            windowSeen = true;
            window->CloseButton()->click();
        }
    });
    frame->OnCommand(cmd::kRestart);
    EXPECT_EQ(search->Calls().size(), 1u);
    EXPECT_FALSE(windowSeen);
}

TEST_F(DeviceCommandRunTest, ExitDuringACommandFinishesTheCurrentDeviceThenClosesCleanly)
{
    SelectDevices(6);
    const int threadsBefore = ThreadCount();
    bool exitAsked = false;
    Meanwhile(20ms, [&] {
        // Exit is asked only once, after the first device has been reached.
        if (!exitAsked && search->Calls().size() >= 1) {
            exitAsked = true;
            frame->Exit();
        }
    });
    frame->OnCommand(cmd::kRestart);
    EXPECT_TRUE(exitAsked);
    const std::size_t reached = search->Calls().size();
    EXPECT_LT(reached, 6u) << "the devices after the current one were cancelled";
    // Right after OnCommand returns the frame is still shown; the close finishes later, so it is
    // awaited.
    EXPECT_TRUE(frame->isVisible()) << "the close waits until the command has returned";
    ASSERT_TRUE(WaitUntil([&] { return !frame->isVisible(); }));
    // Each discovery stop count must be exactly one, so the close sequence ran once and fully.
    EXPECT_EQ(discovery->stops, 1);
    EXPECT_EQ(discovery->checkerStops, 1);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "config")) << "File > Exit ran the close sequence";
    EXPECT_EQ(endProcessCalls, 0);
    EXPECT_EQ(search->Calls().size(), reached);
    EXPECT_EQ(frame->CommandRunner().Window(), nullptr) << "no results window left";
    // ThreadCount gives -1 when the status file cannot be read, so the comparison is made only
    // when the first reading worked.
    if (threadsBefore > 0) {
        EXPECT_LE(ThreadCount(), threadsBefore) << "no thread left behind";
    }
}

TEST_F(DeviceCommandRunTest, TheCloseBoxDuringACommandEndsTheProcessOnceTheCurrentDeviceIsDone)
{
    SelectDevices(4);
    bool closeAsked = false;
    Meanwhile(20ms, [&] {
        if (!closeAsked && search->Calls().size() >= 1) {
            closeAsked = true;
            // close() acts as the window's close box, unlike File > Exit in the previous test;
            // here the test expects endProcess to be called.
            frame->close();
        }
    });
    frame->OnCommand(cmd::kRestart);
    // No end of the process while OnCommand was still handling a device; it comes only afterwards,
    // so it is awaited below.
    EXPECT_EQ(endProcessCalls, 0) << "not while the device was being handled";
    ASSERT_TRUE(WaitUntil([&] { return endProcessCalls == 1; }));
    EXPECT_LT(search->Calls().size(), 4u);
}

}  // namespace
}  // namespace orvane::test
