/*
 * Carries a DeviceBatch's worker-thread callbacks over to this object's thread as Qt signals. Each
 * observer method copies its arguments into a lambda queued to this object, so the signals are
 * emitted later by the event loop. Start refuses while a run is marked running. The running flag
 * is cleared only by the queued finish call, after it has waited for the batch.
 */
#include "batch/BatchRun.h"

#include <QMetaObject>
#include <QPointer>

namespace orvane {

BatchRun::BatchRun(QObject* parent) : QObject(parent) {}

BatchRun::~BatchRun()
{
    // Cancel first so the workers stop early, then wait, so no worker is still calling into this
    // object while it goes.
    batch_.Cancel();
    batch_.Wait();
}

bool BatchRun::Start(std::vector<std::size_t> indices, int concurrency, DeviceJob job)
{
    if (running_)
        return false;
    // Waits on any earlier batch before the same DeviceBatch is started again.
    batch_.Wait();
    running_ = batch_.Start(std::move(indices), concurrency, std::move(job), this);
    return running_;
}

// The workers only queue; the queued calls are dropped if this object goes first.
void BatchRun::OnDeviceProgress(std::size_t index, int percent, const std::string& text)
{
    QMetaObject::invokeMethod(
        this,
        [this, index, percent, text = QString::fromStdString(text)] {
            emit DeviceProgress(static_cast<int>(index), percent, text);
        },
        Qt::QueuedConnection);
}

void BatchRun::OnDeviceFinished(std::size_t index, const DeviceJobResult& result)
{
    QMetaObject::invokeMethod(
        this,
        [this, index, state = static_cast<int>(result.state), text = QString::fromStdString(result.text)] {
            emit DeviceFinished(static_cast<int>(index), state, text);
        },
        Qt::QueuedConnection);
}

void BatchRun::OnBatchFinished()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Waiting before clearing the flag means a Start made from a Finished slot finds the
            // earlier batch already waited on.
            batch_.Wait();
            running_ = false;
            emit Finished();
        },
        Qt::QueuedConnection);
}

}  // namespace orvane
