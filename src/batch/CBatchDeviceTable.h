#pragma once

// The per-device rows of the batch windows: model, address, a progress bar and the
// result ("Done." in green, the reason of a failure in red).

#include <QTableWidget>

#include <vector>

#include "batch/DeviceBatch.h"
#include "commands/HandOffCommands.h"

namespace orvane {

class CBatchDeviceTable : public QTableWidget {
public:
    enum Column { ModelColumn, AddressColumn, ProgressColumn, ResultColumn, ColumnCount };

    explicit CBatchDeviceTable(QWidget* parent = nullptr);

    void SetDevices(const std::vector<SetupDeviceInfo>& devices);
    void SetAddress(int row, const QString& address);
    // Clears the rows about to run again.
    void MarkWaiting(const std::vector<std::size_t>& rows);
    void SetProgress(int row, int percent, const QString& text);
    void SetResult(int row, DeviceJobState state, const QString& text);

    DeviceJobState State(int row) const;
    bool HasResult(int row) const;
    int ProgressOf(int row) const;
    QString ResultText(int row) const;

private:
    std::vector<int> states_;  // -1: no result yet
};

}  // namespace orvane
