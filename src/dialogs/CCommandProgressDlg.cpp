/*
 * Shows a multi-device command in two phases, switched by finished_. While the run goes on,
 * ShowDevice and ShowCancelling update the label and bar, and Cancel, Escape or the close box emit
 * CancelRequested. ShowResults sets finished_, fills the table, summary line and clipboard text,
 * and swaps Cancel for Copy and Close. After that, ShowDevice and ShowCancelling do nothing and
 * reject closes the window normally. Addresses are taken from the plan at construction, so the
 * plan need not outlive the dialog.
 */
#include "dialogs/CCommandProgressDlg.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Done, Failed and Conflict each have their own colour; every other outcome shares one.
QColor OutcomeColour(DeviceOutcome outcome)
{
    switch (outcome) {
    case DeviceOutcome::Done: return QColor(0x00, 0x80, 0x00);
    case DeviceOutcome::Failed: return QColor(0xc0, 0x00, 0x00);
    case DeviceOutcome::Conflict: return QColor(0xc0, 0x60, 0x00);
    default: return QColor(0x60, 0x60, 0x60);
    }
}

}  // namespace

QString ResultsSummary(const std::vector<DeviceResult>& results)
{
    // Example: 10 results with 8 Done, 1 Failed and 1 Skipped give "8 of 10 devices done, 1
    // failed, 1 skipped.". An empty vector gives "0 of 0 devices done.".
    QString text =
        QStringLiteral("%1 of %2 devices done").arg(CountOutcome(results, DeviceOutcome::Done)).arg(results.size());
    // Fixed order: conflict, failed, skipped, cancelled. Outcomes with a zero count are left out.
    const std::pair<DeviceOutcome, const char*> parts[] = {{DeviceOutcome::Conflict, "in conflict"},
                                                           {DeviceOutcome::Failed, "failed"},
                                                           {DeviceOutcome::Skipped, "skipped"},
                                                           {DeviceOutcome::Cancelled, "cancelled"}};
    for (const auto& [outcome, word] : parts) {
        if (const int count = CountOutcome(results, outcome); count > 0)
            text += QStringLiteral(", %1 %2").arg(count).arg(QString::fromLatin1(word));
    }
    return text + QLatin1Char('.');
}

CCommandProgressDlg::CCommandProgressDlg(const CommandPlan& plan, QWidget* parent)
    : QDialog(parent), title_(QString::fromStdString(plan.title)), label_(new QLabel(this)),
      bar_(new QProgressBar(this)), table_(new QTableWidget(this)), summary_(new QLabel(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)), copy_(new QPushButton(QStringLiteral("&Copy"), this)),
      close_(new QPushButton(QStringLiteral("&Close"), this))
{
    setObjectName(QStringLiteral("CommandProgress"));
    setWindowTitle(title_);
    for (const DeviceStep& step : plan.steps) {
        const std::string active = step.device.ActiveIP();
        // The address in use is preferred; when ActiveIP is empty, the device's IP field stands
        // in.
        addresses_.push_back(active.empty() ? step.device.Address(DeviceCommonInfo::IP) : active);
    }
    label_->setObjectName(QStringLiteral("progressLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->setText(QStringLiteral("Starting..."));
    bar_->setObjectName(QStringLiteral("progressBar"));
    // The range is the step count. ShowDevice sets the count of devices already handled, so the
    // bar reaches its end only in ShowResults. Example with 3 steps: index 2 shows 2 of 3.
    bar_->setRange(0, static_cast<int>(plan.steps.size()));
    bar_->setValue(0);

    table_->setObjectName(QStringLiteral("resultsTable"));
    table_->setColumnCount(ColumnCount);
    table_->setHorizontalHeaderLabels({QStringLiteral("Model"), QStringLiteral("Address"), QStringLiteral("MAC"),
                                       QStringLiteral("Result"), QStringLiteral("Reason")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table, summary, Copy and Close stay hidden until ShowResults.
    table_->setVisible(false);
    summary_->setObjectName(QStringLiteral("summaryLabel"));
    summary_->setVisible(false);

    cancel_->setObjectName(QStringLiteral("cancelButton"));
    copy_->setObjectName(QStringLiteral("copyButton"));
    close_->setObjectName(QStringLiteral("closeButton"));
    copy_->setVisible(false);
    close_->setVisible(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { emit CancelRequested(); });
    // text_ is set only by ShowResults, and Copy is hidden until then.
    connect(copy_, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text_); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(copy_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void CCommandProgressDlg::ShowDevice(std::size_t index)
{
    // Once finished, late progress calls are ignored; an index past the plan is ignored too.
    if (finished_ || index >= addresses_.size())
        return;
    label_->setText(QStringLiteral("%1: device %2 of %3, %4")
                        .arg(title_)
                        .arg(index + 1)
                        .arg(addresses_.size())
                        .arg(QString::fromStdString(addresses_[index])));
    bar_->setValue(static_cast<int>(index));
}

void CCommandProgressDlg::ShowCancelling()
{
    if (finished_)
        return;
    cancel_->setEnabled(false);
    // The note is appended to the current text. The next ShowDevice replaces the whole label and
    // drops it.
    label_->setText(label_->text() + QStringLiteral(" (cancelling after this device)"));
}

void CCommandProgressDlg::ShowResults(const std::vector<DeviceResult>& results)
{
    // Set first, so reject closes from now on and progress calls stop changing the label.
    finished_ = true;
    text_ = QString::fromStdString(FormatResults(results));
    label_->setText(QStringLiteral("%1 finished.").arg(title_));
    // The bar is filled whatever number of devices actually ran, cancelled ones included.
    bar_->setValue(bar_->maximum());
    table_->setRowCount(static_cast<int>(results.size()));
    for (int row = 0; row < static_cast<int>(results.size()); ++row) {
        const DeviceResult& result = results[static_cast<std::size_t>(row)];
        const QString cells[ColumnCount] = {
            QString::fromStdString(result.name), QString::fromStdString(ResultAddress(result)),
            QString::fromStdString(result.mac), QString::fromLatin1(OutcomeText(result.outcome)),
            QString::fromStdString(result.reason)};
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Only the Result column is coloured by outcome.
            if (column == ResultColumn)
                item->setForeground(OutcomeColour(result.outcome));
            table_->setItem(row, column, item);
        }
    }
    table_->resizeColumnsToContents();
    table_->setVisible(true);
    summary_->setText(ResultsSummary(results));
    summary_->setVisible(true);
    cancel_->setVisible(false);
    copy_->setVisible(true);
    close_->setVisible(true);
    close_->setDefault(true);
    // Grows to at least 640 by 360 for the table; never shrinks a larger window.
    resize(std::max(width(), 640), std::max(height(), 360));
}

void CCommandProgressDlg::reject()
{
    // While the run goes on, closing asks to cancel; the window stays until it ends.
    if (!finished_) {
        emit CancelRequested();
        return;
    }
    // After the run, Escape and the close box close the window as usual.
    QDialog::reject();
}

}  // namespace orvane
