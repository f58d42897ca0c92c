/*
 * Base of the batch windows. It holds a form area filled by the subclass, the device table, a
 * status line and the Start, Retry Failed, Stop and Close buttons. Start and Retry build lists of
 * row indices for StartRun, which asks the PrepareRun, Concurrency and MakeJob hooks and then
 * hands the rows to a BatchRun. The run's queued signals update the table row by row. Its Finished
 * signal leads to OnFinished, which counts the results, re-enables the buttons and closes the
 * window if Close was pressed during the run. Row numbers, batch indices and positions in devices_
 * are the same throughout.
 */
#include "batch/CBatchDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

CBatchDlg::CBatchDlg(std::vector<SetupDeviceInfo> devices, const QString& startText, QWidget* parent)
    : QDialog(parent), devices_(std::move(devices))
{
    auto* layout = new QVBoxLayout(this);
    formArea_ = new QVBoxLayout();
    layout->addLayout(formArea_);

    table_ = new CBatchDeviceTable(this);
    table_->setObjectName("deviceTable");
    table_->SetDevices(devices_);
    layout->addWidget(table_, 1);

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);  // holds what devices answered
    status_->setObjectName("statusLabel");
    status_->setWordWrap(true);
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout();
    startButton_ = new QPushButton(startText, this);
    startButton_->setObjectName("startButton");
    startButton_->setDefault(true);
    retryButton_ = new QPushButton(tr("&Retry Failed"), this);
    retryButton_->setObjectName("retryButton");
    stopButton_ = new QPushButton(tr("&Stop"), this);
    stopButton_->setObjectName("stopButton");
    closeButton_ = new QPushButton(tr("&Close"), this);
    closeButton_->setObjectName("closeButton");
    buttons->addWidget(startButton_);
    buttons->addWidget(retryButton_);
    buttons->addStretch(1);
    buttons->addWidget(stopButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    run_ = new BatchRun(this);
    connect(run_, &BatchRun::DeviceProgress, this,
            [this](int index, int percent, const QString& text) { table_->SetProgress(index, percent, text); });
    connect(run_, &BatchRun::DeviceFinished, this, [this](int index, int state, const QString& text) {
        const auto jobState = static_cast<DeviceJobState>(state);
        if (jobState == DeviceJobState::Succeeded) {
            // OnDeviceSucceeded runs first, and the row's address is then refreshed from devices_,
            // so any change it made to that entry shows in the table.
            OnDeviceSucceeded(static_cast<std::size_t>(index));
            table_->SetAddress(index, QString::fromStdString(devices_[static_cast<std::size_t>(index)].address));
        }
        table_->SetResult(index, jobState, text);
    });
    connect(run_, &BatchRun::Finished, this, &CBatchDlg::OnFinished);

    connect(startButton_, &QPushButton::clicked, this, [this] {
        // Start always covers every device, indices 0 to n-1, including devices already done.
        std::vector<std::size_t> all(devices_.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        StartRun(std::move(all));
    });
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        // Failed and stopped rows are retried. Rows with no result yet (-1) are left out.
        std::vector<std::size_t> failed;
        for (int row = 0; row < table_->rowCount(); ++row)
            if (table_->HasResult(row) && table_->State(row) != DeviceJobState::Succeeded)
                failed.push_back(static_cast<std::size_t>(row));
        StartRun(std::move(failed));
    });
    connect(stopButton_, &QPushButton::clicked, this, [this] { run_->Cancel(); });
    connect(closeButton_, &QPushButton::clicked, this, &CBatchDlg::reject);

    resize(760, 420);
    // The subclass's form is not built yet: no virtual calls here.
    retryButton_->setEnabled(false);
    stopButton_->setEnabled(false);
}

void CBatchDlg::ShowProblem(const QString& text)
{
    status_->setStyleSheet("color: #c00000");
    status_->setText(text);
}

void CBatchDlg::StartRun(std::vector<std::size_t> indices)
{
    // An empty list (for example, Retry when nothing failed) or a run already in progress does
    // nothing.
    if (indices.empty() || run_->Running())
        return;
    QString problem;
    // When PrepareRun refuses, its message goes to the status line and the table keeps its earlier
    // results.
    if (!PrepareRun(problem)) {
        ShowProblem(problem);
        return;
    }
    // The chosen rows lose their old results and go back to -1, so they count as not yet run until
    // their new results arrive.
    table_->MarkWaiting(indices);
    const std::size_t count = indices.size();
    if (!run_->Start(std::move(indices), Concurrency(), MakeJob()))
        return;
    status_->setStyleSheet(QString());
    status_->setText(tr("Working on %n device(s)...", nullptr, static_cast<int>(count)));
    UpdateButtons();
}

void CBatchDlg::OnFinished()
{
    int done = 0;
    int failed = 0;
    int stopped = 0;
    // Rows still at -1 add to no total. "Done" is measured against all rows, e.g. "7 of 10 devices
    // done, 2 failed, 1 stopped."
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (!table_->HasResult(row))
            continue;
        switch (table_->State(row)) {
        case DeviceJobState::Succeeded: ++done; break;
        case DeviceJobState::Failed: ++failed; break;
        case DeviceJobState::Cancelled: ++stopped; break;
        }
    }
    status_->setStyleSheet(failed > 0 ? "color: #c00000" : QString());
    QString summary = tr("%1 of %2 devices done").arg(done).arg(table_->rowCount());
    if (failed > 0)
        summary += tr(", %1 failed").arg(failed);
    if (stopped > 0)
        summary += tr(", %1 stopped").arg(stopped);
    status_->setText(summary + ".");
    UpdateButtons();
    // Set by reject when Close, Escape or the window's close button was used mid-run. By now the
    // run has ended, so the base class closes the window directly.
    if (closeWhenFinished_)
        QDialog::reject();
}

void CBatchDlg::UpdateButtons()
{
    const bool running = run_->Running();
    bool anyFailed = false;
    for (int row = 0; row < table_->rowCount(); ++row)
        anyFailed = anyFailed || (table_->HasResult(row) && table_->State(row) != DeviceJobState::Succeeded);
    startButton_->setEnabled(!running);
    retryButton_->setEnabled(!running && anyFailed);
    stopButton_->setEnabled(running);
    // The subclass's form is locked while a run is going, so its settings cannot change under the
    // workers.
    SetFormEnabled(!running);
}

void CBatchDlg::reject()
{
    // Closing stops the run first; the window goes once every device has stopped.
    if (run_->Running()) {
        // The window stays open. The cancelled run's Finished signal closes it through OnFinished.
        closeWhenFinished_ = true;
        run_->Cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace orvane
