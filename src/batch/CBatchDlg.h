#pragma once

// What the quick setup and the firmware upgrade windows share: the device table, the
// run of a job on every device (or on the failed ones again), Stop, and a summary
// line. A window subclass supplies its settings form and the job.
//
// Threads: user-interface thread; the jobs run on the batch's own threads and hold
// copies of what they need.

#include <QDialog>

#include <vector>

#include "batch/BatchRun.h"
#include "batch/CBatchDeviceTable.h"
#include "commands/HandOffCommands.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class CBatchDlg : public QDialog {
public:
    CBatchDlg(std::vector<SetupDeviceInfo> devices, const QString& startText, QWidget* parent);

    // For callers and tests: the rows, and whether a run is going on.
    const CBatchDeviceTable& Table() const { return *table_; }
    bool Running() const { return run_->Running(); }
    const std::vector<SetupDeviceInfo>& Devices() const { return devices_; }

    void reject() override;

protected:
    // Checks the form and takes a copy of what the job needs; false with a reason.
    virtual bool PrepareRun(QString& problem) = 0;
    virtual DeviceJob MakeJob() = 0;
    virtual int Concurrency() const = 0;
    virtual void SetFormEnabled(bool enabled) = 0;
    // A device took the job: its entry may change (new login, new address).
    virtual void OnDeviceSucceeded(std::size_t index) { (void)index; }

    // The subclass puts its form here, above the table.
    QVBoxLayout* FormArea() const { return formArea_; }
    void ShowProblem(const QString& text);

    std::vector<SetupDeviceInfo> devices_;

private:
    void StartRun(std::vector<std::size_t> indices);
    void OnFinished();
    void UpdateButtons();

    CBatchDeviceTable* table_ = nullptr;
    BatchRun* run_ = nullptr;
    QVBoxLayout* formArea_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    bool closeWhenFinished_ = false;
};

}  // namespace orvane
