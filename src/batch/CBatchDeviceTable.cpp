/*
 * A read-only table with one row per device, in the order given to SetDevices, so a row number
 * equals the device's index in the batch. Each row holds a model item, an address item, a
 * QProgressBar cell widget and a result item. states_ mirrors the rows and holds the last
 * DeviceJobState as an int, or -1 until a result arrives. SetDevices must come first, because
 * every other method looks up items and states_ by row. MarkWaiting and SetResult write states_,
 * and State and HasResult read it back for the dialog's totals and its retry list.
 */
#include "batch/CBatchDeviceTable.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QTextDocument>

namespace orvane {

namespace {

QProgressBar* BarOf(const QTableWidget& table, int row)
{
    // Null when the cell holds no progress bar, for example on a row outside the table.
    return qobject_cast<QProgressBar*>(table.cellWidget(row, CBatchDeviceTable::ProgressColumn));
}

}  // namespace

CBatchDeviceTable::CBatchDeviceTable(QWidget* parent) : QTableWidget(0, ColumnCount, parent)
{
    setHorizontalHeaderLabels({tr("Model"), tr("Address"), tr("Progress"), tr("Result")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionResizeMode(ResultColumn, QHeaderView::Stretch);
    setColumnWidth(ProgressColumn, 160);
}

void CBatchDeviceTable::SetDevices(const std::vector<SetupDeviceInfo>& devices)
{
    setRowCount(static_cast<int>(devices.size()));
    // The state list is rebuilt together with the rows, so its length always matches rowCount(),
    // and every entry starts at -1 (no result).
    states_.assign(devices.size(), -1);
    for (int row = 0; row < rowCount(); ++row) {
        const SetupDeviceInfo& device = devices[static_cast<std::size_t>(row)];
        setItem(row, ModelColumn, new QTableWidgetItem(QString::fromStdString(device.modelName)));
        setItem(row, AddressColumn, new QTableWidgetItem(QString::fromStdString(device.address)));
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(true);
        setCellWidget(row, ProgressColumn, bar);
        setItem(row, ResultColumn, new QTableWidgetItem());
    }
}

void CBatchDeviceTable::SetAddress(int row, const QString& address)
{
    if (QTableWidgetItem* cell = item(row, AddressColumn))
        cell->setText(address);
}

void CBatchDeviceTable::MarkWaiting(const std::vector<std::size_t>& rows)
{
    for (std::size_t row : rows) {
        const int r = static_cast<int>(row);
        // Indices past the last row are skipped, so states_ is never written out of range.
        if (r >= rowCount())
            continue;
        states_[row] = -1;
        if (QProgressBar* bar = BarOf(*this, r)) {
            bar->setValue(0);
            bar->setFormat(tr("Waiting"));
        }
        // The result text is emptied and its colour set back to the palette's, undoing the green
        // or red of an earlier SetResult.
        item(r, ResultColumn)->setText(QString());
        item(r, ResultColumn)->setForeground(palette().text());
    }
}

void CBatchDeviceTable::SetProgress(int row, int percent, const QString& text)
{
    if (QProgressBar* bar = BarOf(*this, row)) {
        bar->setValue(percent);
        // Empty text shows the plain percentage, because "%p%" is QProgressBar's placeholder for
        // the percent.
        bar->setFormat(text.isEmpty() ? QStringLiteral("%p%") : text);
    }
}

void CBatchDeviceTable::SetResult(int row, DeviceJobState state, const QString& text)
{
    // Rows out of range are ignored here. State and HasResult instead throw std::out_of_range
    // through at().
    if (row < 0 || row >= rowCount())
        return;
    states_[static_cast<std::size_t>(row)] = static_cast<int>(state);
    if (QProgressBar* bar = BarOf(*this, row)) {
        // Only success fills the bar. A failure or a stop keeps the percent reached, so a job that
        // failed at 40 stays at 40 and shows "Failed".
        bar->setValue(state == DeviceJobState::Succeeded ? 100 : bar->value());
        bar->setFormat(state == DeviceJobState::Succeeded ? tr("Done")
                       : state == DeviceJobState::Failed  ? tr("Failed")
                                                          : tr("Stopped"));
    }
    QTableWidgetItem* cell = item(row, ResultColumn);
    cell->setText(text);
    // A tooltip that looks like markup is drawn as such: then the device's words go escaped.
    cell->setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text);
    // Cancelled, and any state other than success or failure, gets the palette's normal text
    // colour.
    cell->setForeground(state == DeviceJobState::Succeeded ? QColor(0, 128, 0)
                        : state == DeviceJobState::Failed  ? QColor(192, 0, 0)
                                                           : palette().text().color());
}

DeviceJobState CBatchDeviceTable::State(int row) const
{
    // Reads the stored int back as a DeviceJobState; the dialog calls it only after HasResult has
    // said yes.
    return static_cast<DeviceJobState>(states_.at(static_cast<std::size_t>(row)));
}

bool CBatchDeviceTable::HasResult(int row) const
{
    return states_.at(static_cast<std::size_t>(row)) >= 0;
}

int CBatchDeviceTable::ProgressOf(int row) const
{
    const QProgressBar* bar = BarOf(*this, row);
    // Rows without a bar report 0.
    return bar != nullptr ? bar->value() : 0;
}

QString CBatchDeviceTable::ResultText(int row) const
{
    const QTableWidgetItem* cell = item(row, ResultColumn);
    return cell != nullptr ? cell->text() : QString();
}

}  // namespace orvane
