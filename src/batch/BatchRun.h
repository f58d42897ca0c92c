#pragma once

// A DeviceBatch whose news arrive as Qt signals on the user-interface thread.
//
// Threads: created, started and stopped on the user-interface thread; the batch's
// workers only queue calls to it. Destroying it stops the batch and waits for it.

#include <QObject>
#include <QString>

#include "batch/DeviceBatch.h"

namespace orvane {

class BatchRun : public QObject, private IDeviceBatchObserver {
    Q_OBJECT

public:
    explicit BatchRun(QObject* parent = nullptr);
    ~BatchRun() override;

    bool Start(std::vector<std::size_t> indices, int concurrency, DeviceJob job);
    void Cancel() { batch_.Cancel(); }
    bool Running() const { return running_; }

signals:
    void DeviceProgress(int index, int percent, const QString& text);
    void DeviceFinished(int index, int state, const QString& text);  // state: DeviceJobState
    void Finished();

private:
    void OnDeviceProgress(std::size_t index, int percent, const std::string& text) override;
    void OnDeviceFinished(std::size_t index, const DeviceJobResult& result) override;
    void OnBatchFinished() override;

    bool running_ = false;
    DeviceBatch batch_;  // last: stopped and joined before anything else goes
};

}  // namespace orvane
