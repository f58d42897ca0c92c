/*
 * Run builds the progress window on the stack and hands ExecutePlan to a worker through GuiWait.
 * Meanwhile a single-shot timer decides whether the window appears, and afterwards the results are
 * shown when that is warranted. Cancel can come from the window's signal or from outside while Run
 * waits. It sets the atomic flag the worker reads and either closes the window or switches it to
 * cancelling.
 */
#include "dialogs/ProgressCommandRunner.h"

#include <QTimer>

#include "dialogs/CCommandProgressDlg.h"
#include "dialogs/GuiWait.h"

namespace orvane {

ProgressCommandRunner::ProgressCommandRunner(QWidget* parent) : parent_(parent) {}

std::vector<DeviceResult> ProgressCommandRunner::Run(const CommandPlan& plan)
{
    // Flags are reset on every run, so an earlier quiet cancel does not silence this run.
    running_ = true;
    quiet_ = false;
    cancel_ = false;
    CCommandProgressDlg window(plan, parent_);
    window.setWindowModality(Qt::ApplicationModal);
    window_ = &window;
    QObject::connect(&window, &CCommandProgressDlg::CancelRequested, &window, [this] { Cancel(false); });

    bool shown = false;
    QTimer delay;
    delay.setSingleShot(true);
    // A quiet cancel that arrives before the delay keeps the window from ever showing.
    QObject::connect(&delay, &QTimer::timeout, &window, [&] {
        if (quiet_)
            return;
        window.show();
        shown = true;
    });
    delay.start(kWindowDelay);

    std::vector<DeviceResult> results;
    GuiWait::Run(
        [&] {
            // The progress callback runs on the worker thread, hence the queued call to the
            // window.
            results = ExecutePlan(plan, cancel_, [&window](std::size_t index) {
                // Posted: the window belongs to the user-interface thread.
                QMetaObject::invokeMethod(
                    &window, [&window, index] { window.ShowDevice(index); }, Qt::QueuedConnection);
            });
        },
        &window);
    delay.stop();

    // An empty result list counts as all done, since 0 equals 0. For example, one device that
    // finishes Done within 400 ms shows nothing.
    const bool allDone = CountOutcome(results, DeviceOutcome::Done) == static_cast<int>(results.size());
    if (!quiet_ && (shown || !allDone)) {
        window.ShowResults(results);
        GuiWait::Exec(window);
    }
    // Cleared before returning, because the window on the stack is destroyed when Run returns.
    window_ = nullptr;
    running_ = false;
    return results;
}

void ProgressCommandRunner::Cancel(bool quietly)
{
    // Outside a run there is nothing to cancel, and the flags stay as they are.
    if (!running_)
        return;
    cancel_ = true;
    quiet_ = quiet_ || quietly;
    if (CCommandProgressDlg* window = window_.data()) {
        if (quietly)
            window->done(QDialog::Rejected);  // closes a results window; harmless before
        else
            window->ShowCancelling();
    }
}

}  // namespace orvane
