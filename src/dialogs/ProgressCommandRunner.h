#pragma once

// The window's ICommandRunner: the steps of a command run one at a time on a worker
// thread through GuiWait, so the window paints and user input is refused from the
// first moment. A progress window (CCommandProgressDlg) shows once the run has taken
// kWindowDelay; its Cancel stops after the current device. At the end the results are
// shown when the window was up or any device was not done; a command on one
// responsive device thus shows nothing at all.
//
// Threads: user-interface thread only.

#include <atomic>
#include <chrono>

#include <QPointer>

#include "commands/CommandRun.h"
#include "dialogs/CCommandProgressDlg.h"

namespace orvane {

class ProgressCommandRunner final : public ICommandRunner {
public:
    static constexpr std::chrono::milliseconds kWindowDelay{400};

    // `parent` (may be null) owns the progress window while it is shown.
    explicit ProgressCommandRunner(QWidget* parent);

    std::vector<DeviceResult> Run(const CommandPlan& plan) override;

    // Stops the run after the current device. `quietly`: the results are not shown
    // (and a results window already up closes), as when the program is closing.
    void Cancel(bool quietly);
    // Whether Run is running (including while its results are shown).
    bool Running() const { return running_; }
    // The progress window of the run in progress, or null.
    CCommandProgressDlg* Window() const { return window_.data(); }

private:
    QWidget* parent_;
    std::atomic<bool> cancel_{false};
    bool quiet_ = false;
    bool running_ = false;
    QPointer<CCommandProgressDlg> window_;
};

}  // namespace orvane
