#include "batch/CBatchDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

CBatchDlg::CBatchDlg(std::vector<SetupDeviceInfo> devices, const QString& startText, QWidget* parent)
    : QDialog(parent), m_devices(std::move(devices))
{
    auto* layout = new QVBoxLayout(this);
    m_formArea = new QVBoxLayout();
    layout->addLayout(m_formArea);

    m_table = new CBatchDeviceTable(this);
    m_table->setObjectName("deviceTable");
    m_table->SetDevices(m_devices);
    layout->addWidget(m_table, 1);

    m_status = new QLabel(this);
    m_status->setObjectName("statusLabel");
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout();
    m_startButton = new QPushButton(startText, this);
    m_startButton->setObjectName("startButton");
    m_startButton->setDefault(true);
    m_retryButton = new QPushButton(tr("&Retry Failed"), this);
    m_retryButton->setObjectName("retryButton");
    m_stopButton = new QPushButton(tr("&Stop"), this);
    m_stopButton->setObjectName("stopButton");
    m_closeButton = new QPushButton(tr("&Close"), this);
    m_closeButton->setObjectName("closeButton");
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_retryButton);
    buttons->addStretch(1);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    m_run = new BatchRun(this);
    connect(m_run, &BatchRun::DeviceProgress, this,
            [this](int index, int percent, const QString& text) { m_table->SetProgress(index, percent, text); });
    connect(m_run, &BatchRun::DeviceFinished, this, [this](int index, int state, const QString& text) {
        const auto jobState = static_cast<DeviceJobState>(state);
        if (jobState == DeviceJobState::Succeeded) {
            OnDeviceSucceeded(static_cast<std::size_t>(index));
            m_table->SetAddress(index, QString::fromStdString(m_devices[static_cast<std::size_t>(index)].address));
        }
        m_table->SetResult(index, jobState, text);
    });
    connect(m_run, &BatchRun::Finished, this, &CBatchDlg::OnFinished);

    connect(m_startButton, &QPushButton::clicked, this, [this] {
        std::vector<std::size_t> all(m_devices.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        StartRun(std::move(all));
    });
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        std::vector<std::size_t> failed;
        for (int row = 0; row < m_table->rowCount(); ++row)
            if (m_table->HasResult(row) && m_table->State(row) != DeviceJobState::Succeeded)
                failed.push_back(static_cast<std::size_t>(row));
        StartRun(std::move(failed));
    });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_run->Cancel(); });
    connect(m_closeButton, &QPushButton::clicked, this, &CBatchDlg::reject);

    resize(760, 420);
    // The subclass's form is not built yet: no virtual calls here.
    m_retryButton->setEnabled(false);
    m_stopButton->setEnabled(false);
}

void CBatchDlg::ShowProblem(const QString& text)
{
    m_status->setStyleSheet("color: #c00000");
    m_status->setText(text);
}

void CBatchDlg::StartRun(std::vector<std::size_t> indices)
{
    if (indices.empty() || m_run->Running())
        return;
    QString problem;
    if (!PrepareRun(problem)) {
        ShowProblem(problem);
        return;
    }
    m_table->MarkWaiting(indices);
    const std::size_t count = indices.size();
    if (!m_run->Start(std::move(indices), Concurrency(), MakeJob()))
        return;
    m_status->setStyleSheet(QString());
    m_status->setText(tr("Working on %n device(s)...", nullptr, static_cast<int>(count)));
    UpdateButtons();
}

void CBatchDlg::OnFinished()
{
    int done = 0;
    int failed = 0;
    int stopped = 0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (!m_table->HasResult(row))
            continue;
        switch (m_table->State(row)) {
        case DeviceJobState::Succeeded: ++done; break;
        case DeviceJobState::Failed: ++failed; break;
        case DeviceJobState::Cancelled: ++stopped; break;
        }
    }
    m_status->setStyleSheet(failed > 0 ? "color: #c00000" : QString());
    QString summary = tr("%1 of %2 devices done").arg(done).arg(m_table->rowCount());
    if (failed > 0)
        summary += tr(", %1 failed").arg(failed);
    if (stopped > 0)
        summary += tr(", %1 stopped").arg(stopped);
    m_status->setText(summary + ".");
    UpdateButtons();
    if (m_closeWhenFinished)
        QDialog::reject();
}

void CBatchDlg::UpdateButtons()
{
    const bool running = m_run->Running();
    bool anyFailed = false;
    for (int row = 0; row < m_table->rowCount(); ++row)
        anyFailed = anyFailed || (m_table->HasResult(row) && m_table->State(row) != DeviceJobState::Succeeded);
    m_startButton->setEnabled(!running);
    m_retryButton->setEnabled(!running && anyFailed);
    m_stopButton->setEnabled(running);
    SetFormEnabled(!running);
}

void CBatchDlg::reject()
{
    // Closing stops the run first; the window goes once every device has stopped.
    if (m_run->Running()) {
        m_closeWhenFinished = true;
        m_run->Cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace orvane
