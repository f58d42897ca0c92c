#pragma once

// The window of a device command over several devices: while it runs, which device is
// being handled (n of N, its address), a progress bar and Cancel, which stops after the
// current device; at the end, one row per device with its outcome (done, failed with
// the reason, skipped, cancelled), a summary line and Copy, which puts the rows on the
// clipboard as text.
//
// Threads: user-interface thread only.

#include <vector>

#include <QDialog>

#include "commands/CommandRun.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace orvane {

class CCommandProgressDlg final : public QDialog {
    Q_OBJECT
public:
    enum Column { NameColumn, AddressColumn, MacColumn, ResultColumn, ReasonColumn, ColumnCount };

    CCommandProgressDlg(const CommandPlan& plan, QWidget* parent = nullptr);

    // The device at `index` of the plan is being handled now.
    void ShowDevice(std::size_t index);
    // The run has ended: the rows, the summary, Copy and Close.
    void ShowResults(const std::vector<DeviceResult>& results);
    // The run is stopping after the current device.
    void ShowCancelling();

    QLabel* ProgressLabel() const { return label_; }
    QProgressBar* ProgressBar() const { return bar_; }
    QTableWidget* ResultsTable() const { return table_; }
    QLabel* SummaryLabel() const { return summary_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* CopyButton() const { return copy_; }
    QPushButton* CloseButton() const { return close_; }

    // The rows as Copy puts them on the clipboard.
    QString ResultsText() const { return text_; }

    void reject() override;

signals:
    // Cancel, Escape or the close box while the run goes on.
    void CancelRequested();

private:
    std::vector<std::string> addresses_;
    QString title_;
    QLabel* label_;
    QProgressBar* bar_;
    QTableWidget* table_;
    QLabel* summary_;
    QPushButton* cancel_;
    QPushButton* copy_;
    QPushButton* close_;
    QString text_;
    bool finished_ = false;
};

// "8 of 10 devices done, 1 failed, 1 skipped." (only the outcomes that occur).
QString ResultsSummary(const std::vector<DeviceResult>& results);

}  // namespace orvane
