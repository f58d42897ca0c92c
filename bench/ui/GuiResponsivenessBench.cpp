// The GUI thread while thousands of devices arrive: the grid and the tree are fed by
// the database's observers, as the frame wires them, while a worker thread adds the
// devices the way discovery does (spread over state.range(1) ms; 0: as fast as it
// can). A zero-interval timer runs on every turn of the event loop; the longest time
// between two of its runs is the longest the window could not react.
//
// BM_SearchBoxTyping measures the same for typing in the grid's search box, and
// BM_GridScrollAndSort for paging through 10,000 rows and clicking column headers.
//
//   build/bin/orvane_ui_bench          (Qt's offscreen platform unless QT_QPA_PLATFORM is set)
//
// ORVANE_UI_TRACE_MS=N prints every turn of the event loop that took N ms or longer,
// with the events it handled (each one's time, type and receiver's class), to find
// what a long turn held.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "core/DeviceInfoDB.h"
#include "core/MorvexDeviceSpec.h"
#include "filters/DeviceIPFilter.h"
#include "views/DeviceMessageQueue.h"
#include "ui/CChildView.h"
#include "ui/DeviceTreeView.h"
#include "ui/ReportCtrl.h"

namespace orvane {
namespace {

// The events handled since the last turn began, kept while tracing.
struct TurnTrace {
    struct Event {
        std::int64_t tookNs;
        int type;
        const char* receiverClass;
    };
    std::int64_t thresholdNs = 0;  // 0: not tracing
    std::vector<Event> events;

    static std::int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // At each turn's beat: prints the turn when it was long, and starts the next.
    void Turn(std::int64_t gapNs)
    {
        if (thresholdNs > 0 && gapNs >= thresholdNs) {
            std::fprintf(stderr, "turn of %.1f ms:", static_cast<double>(gapNs) / 1e6);
            for (const Event& event : events) {
                if (event.tookNs >= 200'000)
                    std::fprintf(stderr, " [%.1f ms, %d to %s]", static_cast<double>(event.tookNs) / 1e6, event.type,
                                 event.receiverClass);
            }
            std::fprintf(stderr, "\n");
        }
        events.clear();
    }
};
TurnTrace gTrace;

// The longest gap between two turns of the event loop, measured from the meter's making:
// a zero-interval timer, once started, runs on every turn.
class StallMeter {
public:
    StallMeter()
    {
        clock_.start();
        last_ = clock_.nsecsElapsed();
        beat_.setInterval(0);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            gTrace.Turn(now - last_);
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++turns_;
        });
    }
    void Start() { beat_.start(); }
    void Stop() { beat_.stop(); }
    qint64 Now() const { return clock_.nsecsElapsed(); }
    double LongestMs() const { return static_cast<double>(longest_) / 1e6; }
    long Turns() const { return turns_; }

private:
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    long turns_ = 0;
    QTimer beat_;
};

// What one paced run of user actions measured.
struct PacedRun {
    double seconds = 0;        // from the first step's timer start to the last step
    double longestGapMs = 0;   // the event loop's longest stall, painting included
    double slowestStepMs = 0;  // the longest one step's own handling took
};

// Runs `steps` one every `intervalMs` on the event loop, as a user's keystrokes or
// clicks come, while a StallMeter watches the loop.
PacedRun RunPaced(const std::vector<std::function<void()>>& steps, int intervalMs)
{
    StallMeter meter;
    qint64 slowest = 0;
    std::size_t next = 0;
    QEventLoop loop;
    QTimer clock;
    clock.setInterval(intervalMs);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        if (next == steps.size()) {
            loop.quit();
            return;
        }
        const qint64 before = meter.Now();
        steps[next++]();
        slowest = std::max(slowest, meter.Now() - before);
    });
    const auto started = std::chrono::steady_clock::now();
    meter.Start();
    clock.start();
    loop.exec();
    meter.Stop();
    PacedRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.longestGapMs = meter.LongestMs();
    run.slowestStepMs = static_cast<double>(slowest) / 1e6;
    return run;
}

// Lets the windows be shown and painted for the first time. The platform tells a
// window it is exposed from its event queue, a turn or more after show(); that first
// paint (fonts, icons, the style) belongs to start-up, which the application's own
// figures measure, not to the stalls devices or clicks cause.
void SettleWindows(std::initializer_list<QWidget*> windows)
{
    QElapsedTimer waited;
    waited.start();
    const auto exposed = [&] {
        return std::all_of(windows.begin(), windows.end(), [](QWidget* window) {
            return window->windowHandle() != nullptr && window->windowHandle()->isExposed();
        });
    };
    while (!exposed() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

DeviceList MakeDevices(int count)
{
    DeviceList devices;
    for (int i = 0; i < count; ++i) {
        DeviceCommonInfo d;
        char mac[32];
        std::snprintf(mac, sizeof mac, "02:A7:F1:%02X:%02X:%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
        d.SetMAC(mac);
        d.ModelName = "CM-" + std::to_string(i % 50);
        d.CustomerModelName = d.ModelName;
        d.ModelType = "TorModel";
        d.CameraType = (i % 3 == 0) ? "Dome" : "Box";
        d.HostName = "camera-" + std::to_string(i);
        d.Addresses[DeviceCommonInfo::IP] =
            "10." + std::to_string(i / 65536) + "." + std::to_string((i / 256) % 256) + "." + std::to_string(i % 256);
        d.ActiveIPIndex = 0;
        d.ONVIFSupport = (i % 10 == 0) ? 1 : 0;
        devices.push_back(d);
    }
    return devices;
}

// Drains a view's queue in slices of kSlice devices, one slice per turn of the event
// loop, into the view's model: what the windows' drain would do with TakeUpTo.
constexpr std::size_t kSlice = 250;

class SlicedDrain {
public:
    SlicedDrain(QObject* context, std::function<void(const DeviceMessage&)> apply)
        : context_(context), apply_(std::move(apply)), observer_(queue_, [this] { Post(); })
    {
    }
    IObserver& Observer() { return observer_; }

private:
    void Post()
    {
        QMetaObject::invokeMethod(
            context_, [this] { Drain(); }, Qt::QueuedConnection);
    }
    void Drain()
    {
        queue_.DrainBegins();
        for (const DeviceMessage& message : queue_.TakeUpTo(kSlice))
            apply_(message);
        if (queue_.DrainAgain())
            Post();
    }

    QObject* context_;
    std::function<void(const DeviceMessage&)> apply_;
    DeviceMessageQueue queue_;
    DeviceViewObserver observer_;
};

// The grid as an installer at work leaves it: sorted by address (as it opens), grouped
// by model name, the IP filter on (passing every device), the search box holding a
// text every device matches, and a node of the tree selected.
constexpr const char* kBusySearch = "10.";

void MakeBusy(CChildView& grid, DeviceTreeView& tree, const IDeviceFilter& filter)
{
    grid.Model().AddFilter(&filter);
    grid.Model().SetModelNameGrouping(true);
    grid.SearchBox()->setText(QString::fromLatin1(kBusySearch));
    tree.Model().SelectAllDevices();
}

// range(0) devices over range(1) ms; range(2): 1 when every device is then updated once
// (the checker's first round), right after arriving; range(3): 1 when the views are fed
// in slices (SlicedDrain) instead of through their own observers (one drain per batch);
// range(4): 1 for the busy grid (MakeBusy).
void BM_GuiWhileDevicesArrive(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto spread = std::chrono::milliseconds(state.range(1));
    const bool thenUpdate = state.range(2) != 0;
    const bool sliced = state.range(3) != 0;
    const bool busy = state.range(4) != 0;
    const DeviceIPFilter everyDevice("10.0.0.0", "10.255.255.255");
    const DeviceList devices = MakeDevices(count);
    for (auto _ : state) {
        DeviceInfoDB db;
        MorvexDeviceSpec store;
        CChildView grid;
        DeviceTreeView tree;
        if (!grid.Create(0, &store) || !tree.Create(0)) {
            state.SkipWithError("the grid or the tree could not be made");
            return;
        }
        grid.resize(1200, 800);
        tree.resize(300, 800);
        grid.show();
        tree.show();
        if (busy)
            MakeBusy(grid, tree, everyDevice);
        SettleWindows({&grid, &tree});
        SlicedDrain gridDrain(&grid, [&](const DeviceMessage& m) { grid.Model().OnDeviceMessage(m.code, &m.devices); });
        SlicedDrain treeDrain(&tree, [&](const DeviceMessage& m) { tree.Model().OnDeviceMessage(m.code, &m.devices); });
        IObserver& gridObserver = sliced ? gridDrain.Observer() : grid.Observer();
        IObserver& treeObserver = sliced ? treeDrain.Observer() : tree.Observer();
        db.Attach(&store);
        db.Attach(&gridObserver);
        db.Attach(&treeObserver);

        StallMeter meter;

        std::atomic<bool> fed{false};
        const auto started = std::chrono::steady_clock::now();
        std::thread feeder([&] {
            for (int i = 0; i < count; ++i) {
                db.AddDevice(devices[static_cast<std::size_t>(i)]);
                if (spread.count() > 0)
                    std::this_thread::sleep_until(started + spread * (i + 1) / count);
            }
            if (thenUpdate) {
                for (DeviceCommonInfo device : devices) {
                    device.CheckStatus = DeviceStatus::Connected;
                    db.UpdateDevice(device);
                }
            }
            fed = true;
        });
        QEventLoop loop;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (fed && static_cast<int>(grid.Model().RecordCount()) == count)
                loop.quit();
        });
        meter.Start();
        watch.start();
        loop.exec();
        meter.Stop();
        feeder.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        state.counters["longest_gap_ms"] = meter.LongestMs();
        state.counters["loop_turns"] = static_cast<double>(meter.Turns());
        state.counters["rows"] = static_cast<double>(grid.Model().RecordCount());
        db.Detach(&gridObserver);
        db.Detach(&treeObserver);
        db.Detach(&store);
    }
}
BENCHMARK(BM_GuiWhileDevicesArrive)
    ->ArgsProduct({{5000}, {0, 200, 1000}, {0, 1}, {0, 1}, {0}})
    ->ArgsProduct({{5000}, {0, 1000}, {0, 1}, {0}, {1}})
    ->ArgNames({"devices", "spread_ms", "then_update", "sliced", "busy"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Typing in the grid's search box over range(0) rows: one keystroke every 40 ms
// (a fast typist), each a change of the box's text as a key press makes it:
// narrowing by address, deleting back to nothing, narrowing by name, by MAC, and
// clearing the box at once. The longest time between two turns of the event loop
// is the longest the window stalled; "slowest_key_ms" is the longest one
// keystroke's own handling took.
void BM_SearchBoxTyping(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const DeviceList devices = MakeDevices(count);
    std::vector<QString> keystrokes;
    const auto type = [&](const QString& text) {
        const QString start = keystrokes.empty() ? QString() : keystrokes.back();
        for (qsizetype i = 1; i <= text.size(); ++i)
            keystrokes.push_back(start + text.left(i));
    };
    const auto erase = [&] {
        QString text = keystrokes.back();
        while (!text.isEmpty()) {
            text.chop(1);
            keystrokes.push_back(text);
        }
    };
    type(QStringLiteral("10.0.3"));
    erase();
    type(QStringLiteral("camera-12"));
    erase();
    type(QStringLiteral("02:a7:f1:00:1"));
    keystrokes.push_back(QString());  // the clear button
    type(QStringLiteral("cm-7"));
    keystrokes.push_back(QString());

    for (auto _ : state) {
        MorvexDeviceSpec store;
        CChildView grid;
        if (!grid.Create(0, &store)) {
            state.SkipWithError("the grid could not be made");
            return;
        }
        grid.resize(1200, 800);
        grid.show();
        grid.Model().OnDevicesAdded(&devices);
        SettleWindows({&grid});

        std::vector<std::function<void()>> steps;
        for (const QString& text : keystrokes)
            steps.emplace_back([&grid, text] { grid.SearchBox()->setText(text); });
        const PacedRun run = RunPaced(steps, 40);
        state.SetIterationTime(run.seconds);
        state.counters["longest_gap_ms"] = run.longestGapMs;
        state.counters["slowest_key_ms"] = run.slowestStepMs;
        state.counters["keystrokes"] = static_cast<double>(keystrokes.size());
        state.counters["rows_at_end"] = static_cast<double>(grid.Grid().RowCount());
    }
}
BENCHMARK(BM_SearchBoxTyping)
    ->Arg(10000)
    ->ArgNames({"rows"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Paging through range(0) rows and clicking column headers, as the user would: one
// step every 30 ms, each a page down (to the end, then a page up back to the top) or a
// click on a header (address, name, MAC, model, status; each twice, for both orders).
// range(1): 1 for the busy grid (MakeBusy). "slowest_step_ms" is the longest one step's
// own handling took; the longest gap includes the painting of the rows it shows.
void BM_GridScrollAndSort(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool busy = state.range(1) != 0;
    const DeviceList devices = MakeDevices(count);
    const DeviceIPFilter everyDevice("10.0.0.0", "10.255.255.255");
    for (auto _ : state) {
        MorvexDeviceSpec store;
        CChildView grid;
        DeviceTreeView tree;
        if (!grid.Create(0, &store) || !tree.Create(0)) {
            state.SkipWithError("the grid or the tree could not be made");
            return;
        }
        grid.resize(1200, 800);
        grid.show();
        if (busy)
            MakeBusy(grid, tree, everyDevice);
        grid.Model().OnDevicesAdded(&devices);
        SettleWindows({&grid});

        ReportCtrl& control = grid.Grid();
        QScrollBar& bar = *control.verticalScrollBar();
        std::vector<std::function<void()>> steps;
        const int pages = bar.maximum() / std::max(1, bar.pageStep()) + 1;
        for (int i = 0; i < pages; ++i)
            steps.emplace_back([&bar] { bar.triggerAction(QAbstractSlider::SliderPageStepAdd); });
        for (int i = 0; i < pages; ++i)
            steps.emplace_back([&bar] { bar.triggerAction(QAbstractSlider::SliderPageStepSub); });
        for (int column : {column::kIP, column::kName, column::kMAC, column::kModelName, column::kStatus}) {
            for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder})
                steps.emplace_back([&control, column, order] { control.header()->setSortIndicator(column, order); });
        }

        const PacedRun run = RunPaced(steps, 30);
        state.SetIterationTime(run.seconds);
        state.counters["longest_gap_ms"] = run.longestGapMs;
        state.counters["slowest_step_ms"] = run.slowestStepMs;
        state.counters["steps"] = static_cast<double>(steps.size());
        state.counters["rows"] = static_cast<double>(control.RowCount());
        grid.Model().ClearFilters();
    }
}
BENCHMARK(BM_GridScrollAndSort)
    ->ArgsProduct({{10000}, {0, 1}})
    ->ArgNames({"rows", "busy"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The application, timing each event the loop hands out (not those sent from inside
// another) when tracing is asked for.
class TracingApplication : public QApplication {
public:
    TracingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (gTrace.thresholdNs <= 0 || depth_ > 0)
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        const char* receiverClass = receiver->metaObject()->className();
        ++depth_;
        const std::int64_t before = TurnTrace::Now();
        const bool handled = QApplication::notify(receiver, event);
        gTrace.events.push_back({TurnTrace::Now() - before, static_cast<int>(type), receiverClass});
        --depth_;
        return handled;
    }

private:
    int depth_ = 0;
};

}  // namespace
}  // namespace orvane

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const double traceMs =
        qEnvironmentVariableIsSet("ORVANE_UI_TRACE_MS") ? qEnvironmentVariable("ORVANE_UI_TRACE_MS").toDouble() : 0.0;
    orvane::gTrace.thresholdNs = static_cast<std::int64_t>(traceMs * 1e6);
    orvane::TracingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
