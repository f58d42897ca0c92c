/*
 * Starts the call on a std::thread, then spins a local event loop that a timer checks every
 * kPollMs, quits it once the thread has set the done flag, and joins the thread. The progress
 * dialog is made on the first run and kept, so later runs reuse it.
 */
#include "ui/BackgroundCall.h"

#include <atomic>
#include <thread>

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace orvane {

namespace {
// Calls shorter than this finish before any dialog shows.
constexpr int kDialogDelayMs = 400;
constexpr int kPollMs = 20;
}  // namespace

BackgroundCall::BackgroundCall(QWidget* parent, QString label) : parent_(parent), label_(std::move(label)) {}

BackgroundCall::~BackgroundCall() = default;

void BackgroundCall::RunErased(const std::function<void()>& call) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        call();
        done.store(true);
    });
    if (!dialog_) {
        dialog_ = std::make_unique<QProgressDialog>(label_, QString(), 0, 0, parent_);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(kDialogDelayMs);
        dialog_->setCancelButton(nullptr);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setValue(0);
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load()) loop.quit();
    });
    poll.start(kPollMs);
    // Skipped when the call has already finished, so no poll tick has to pass first.
    if (!done.load()) loop.exec();
    worker.join();
}

}  // namespace orvane
