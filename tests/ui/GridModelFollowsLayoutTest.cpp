// The grid's Qt model follows its row layout through any sequence of changes by
// inserting, removing and moving rows: walked through QAbstractItemModel's interface
// it shows exactly the rows of a layout given the same changes, Qt's model tester
// finds every signal consistent with the model around it, and the view keeps its
// selection, current row and expanded groups while devices arrive.

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QLoggingCategory>
#include <QPersistentModelIndex>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/ReportCtrl.h"
#include "views/MemoryReportGrid.h"
#include "views/ReportColumns.h"
#include "views/ReportDeviceRecord.h"

namespace orvane::test {
namespace {

// Collects what Qt's model tester reports while it lives.
class ModelTesterFailures {
public:
    ModelTesterFailures()
    {
        messages_ = &collected_;
        previous_ = qInstallMessageHandler(&Collect);
    }
    ~ModelTesterFailures()
    {
        qInstallMessageHandler(previous_);
        messages_ = nullptr;
    }
    const std::vector<std::string>& Messages() const { return collected_; }

private:
    static void Collect(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (messages_ != nullptr && context.category != nullptr && std::string(context.category) == "qt.modeltest") {
            messages_->push_back(message.toStdString());
        }
    }
    static inline std::vector<std::string>* messages_ = nullptr;
    std::vector<std::string> collected_;
    QtMessageHandler previous_ = nullptr;
};

// One text per row, display order: "Model Name: <caption>" for a group row, the MAC for a device row.
std::vector<std::string> LayoutRows(const MemoryReportGrid& layout)
{
    std::vector<std::string> rows;
    for (int row = 0; row < layout.RowCount(); ++row) {
        if (const ReportDeviceRecord* record = layout.RecordOfRow(row)) {
            rows.push_back(record->Text(column::kMAC));
        } else {
            const int by = layout.GroupOrder().front();
            rows.push_back(std::string(kReportColumns[static_cast<std::size_t>(by)].caption) + ": " +
                           layout.GroupCaption(row));
        }
    }
    return rows;
}

// The same, walked through the item model: its top-level rows and their children.
std::vector<std::string> ModelRows(const QAbstractItemModel& model)
{
    std::vector<std::string> rows;
    for (int top = 0; top < model.rowCount(); ++top) {
        const QModelIndex head = model.index(top, 0);
        const int children = model.rowCount(head);
        if (children == 0 && model.data(head).toString().isEmpty()) {
            rows.push_back(model.data(model.index(top, column::kMAC)).toString().toStdString());
            continue;
        }
        rows.push_back(model.data(head).toString().toStdString());
        for (int child = 0; child < children; ++child) {
            const QModelIndex cell = model.index(child, column::kMAC, head);
            EXPECT_EQ(model.parent(cell), head);
            rows.push_back(model.data(cell).toString().toStdString());
        }
    }
    return rows;
}

// What a row shows of itself: a group row its caption, a device row its MAC.
std::string Identity(const QModelIndex& index)
{
    const QString caption = index.siblingAtColumn(0).data().toString();
    return (caption.isEmpty() ? index.siblingAtColumn(column::kMAC).data().toString() : caption).toStdString();
}

// A persistent index on every row the model shows, with what the row showed.
std::vector<std::pair<QPersistentModelIndex, std::string>> Pin(const QAbstractItemModel& model)
{
    std::vector<std::pair<QPersistentModelIndex, std::string>> pins;
    for (int top = 0; top < model.rowCount(); ++top) {
        const QModelIndex head = model.index(top, 0);
        pins.emplace_back(head, Identity(head));
        for (int child = 0; child < model.rowCount(head); ++child) {
            const QModelIndex row = model.index(child, 0, head);
            pins.emplace_back(row, Identity(row));
        }
    }
    return pins;
}

DeviceCommonInfo Device(int id, int model, int address)
{
    DeviceCommonInfo device = MakeDevice(id, "CM-" + std::to_string(model));
    device.Addresses[DeviceCommonInfo::IP] =
        "10.0." + std::to_string(address / 200) + "." + std::to_string(address % 200);
    return device;
}

// The records both grids hold: a record leaves memory only after both let it go.
class Records {
public:
    ReportDeviceRecord* Make(const DeviceCommonInfo& device)
    {
        held_.push_back(std::make_unique<ReportDeviceRecord>(device, std::string()));
        return held_.back().get();
    }
    std::vector<std::unique_ptr<ReportDeviceRecord>>& All() { return held_; }

private:
    std::vector<std::unique_ptr<ReportDeviceRecord>> held_;
};

TEST(GridModelFollowsLayout, AnySequenceOfChangesLeavesTheLayoutsRows)
{
    ModelTesterFailures failures;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
        Records records;  // outlives both grids
        ReportCtrl grid;
        grid.resize(600, 300);
        grid.show();
        QAbstractItemModelTester tester(&grid.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        MemoryReportGrid layout;
        std::vector<ReportDeviceRecord*> live;
        int moves = 0;  // Populates that inserted and removed rows
        int resets = 0;
        QObject::connect(&grid.Model(), &ReportGridModel::RowsChanged, [&] { ++moves; });
        QObject::connect(&grid.Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        int nextId = 1;
        for (int step = 0; step < 120; ++step) {
            const int changes = 1 + pick(12);
            for (int i = 0; i < changes; ++i) {
                const int what = pick(200);
                if (what < 90 || live.empty()) {  // a device arrives
                    ReportDeviceRecord* record = records.Make(Device(nextId++, pick(6), pick(600)));
                    live.push_back(record);
                    grid.AddRecord(record);
                    layout.AddRecord(record);
                } else if (what < 145) {  // a device changes: its model, its address or its status
                    ReportDeviceRecord* record = live[static_cast<std::size_t>(pick(static_cast<int>(live.size())))];
                    DeviceCommonInfo device = record->Device();
                    if (pick(2) == 0) {
                        device.ModelName = device.CustomerModelName = "CM-" + std::to_string(pick(6));
                    } else {
                        device.Addresses[DeviceCommonInfo::IP] = "10.0.1." + std::to_string(pick(250));
                    }
                    device.CheckStatus = static_cast<DeviceStatus>(pick(4) - 1);
                    record->FillFromDevice(device, std::string());
                    grid.RecordChanged(record);
                    layout.RecordChanged(record);
                } else if (what < 170) {  // the search box hides or shows one
                    ReportDeviceRecord* record = live[static_cast<std::size_t>(pick(static_cast<int>(live.size())))];
                    const bool hidden = pick(2) == 0;
                    grid.SetRecordHidden(record, hidden);
                    layout.SetRecordHidden(record, hidden);
                } else if (what < 192) {  // a device leaves
                    const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(live.size())));
                    grid.RemoveRecord(live[at]);
                    layout.RemoveRecord(live[at]);
                    live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
                } else if (what < 196) {  // a header click
                    const int column = std::vector<int>{column::kIP, column::kModelName, column::kMAC,
                                                        column::kStatus}[static_cast<std::size_t>(pick(4))];
                    const bool ascending = pick(2) == 0;
                    grid.Model().SetSortColumn(column, ascending);
                    layout.SetSortColumn(column, ascending);
                } else if (what < 199) {  // grouping by model name on or off
                    grid.ClearGroupOrder();
                    layout.ClearGroupOrder();
                    if (pick(2) == 0) {
                        grid.AddGroupColumn(column::kModelName);
                        layout.AddGroupColumn(column::kModelName);
                    }
                } else {  // a drag: rows keep their order, sorting and grouping go
                    grid.UnsortAndUngroup();
                    layout.UnsortAndUngroup();
                }
            }
            const auto pins = Pin(grid.Model());
            grid.Populate();
            layout.Populate();
            ASSERT_EQ(ModelRows(grid.Model()), LayoutRows(layout)) << "step " << step;
            // Qt moved every index it keeps (selection, current row, expanded groups)
            // with its row: one that is still valid shows what it showed.
            for (const auto& [pin, identity] : pins) {
                if (pin.isValid() && !identity.empty()) {
                    ASSERT_EQ(Identity(pin), identity) << "step " << step;
                }
            }
            ASSERT_EQ(grid.RowCount(), layout.RowCount());
            for (int row = 0; row < layout.RowCount(); ++row) {
                ASSERT_EQ(grid.RecordOfRow(row), layout.RecordOfRow(row)) << "display row " << row;
                ASSERT_EQ(grid.Model().DisplayRowOf(grid.Model().IndexOfDisplayRow(row)), row);
            }
            ASSERT_TRUE(failures.Messages().empty()) << failures.Messages().front();
        }
        // Both ways of following the layout were taken, the row by row one mostly.
        EXPECT_GT(moves, 80);
        EXPECT_GT(resets, 5);
    }
}

TEST(GridModelFollowsLayout, SelectionCurrentRowAndGroupsSurviveArrivals)
{
    Records records;
    ReportCtrl grid;
    grid.resize(600, 300);
    grid.show();
    QAbstractItemModelTester tester(&grid.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ModelTesterFailures failures;
    grid.Model().SetSortColumn(column::kIP, true);
    grid.AddGroupColumn(column::kModelName);
    std::mt19937 random(7);
    int nextId = 1;
    const auto arrive = [&](int count) {
        for (int i = 0; i < count; ++i) {
            grid.AddRecord(
                records.Make(Device(nextId++, static_cast<int>(random() % 5), static_cast<int>(random() % 600))));
        }
        grid.Populate();
    };
    arrive(40);
    ReportDeviceRecord* chosen = records.All()[17].get();
    const QModelIndex index = grid.Model().IndexOfDisplayRow(grid.RowOfRecord(chosen));
    grid.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndex group = index.parent();
    grid.collapse(grid.Model().index((group.row() + 1) % grid.Model().rowCount(), 0));

    for (int round = 0; round < 20; ++round) {
        arrive(5);
        const QModelIndex now = grid.Model().IndexOfDisplayRow(grid.RowOfRecord(chosen));
        ASSERT_TRUE(now.isValid());
        EXPECT_TRUE(grid.selectionModel()->isSelected(now)) << "round " << round;
        EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 1) << "round " << round;
        EXPECT_EQ(grid.currentIndex().siblingAtColumn(0), now.siblingAtColumn(0)) << "round " << round;
    }
    // New groups open, as the groups there were; the one the user closed stays closed.
    grid.AddRecord(records.Make(Device(nextId++, 9, 5)));
    grid.Populate();
    int collapsed = 0;
    for (int top = 0; top < grid.Model().rowCount(); ++top)
        collapsed += grid.isExpanded(grid.Model().index(top, 0)) ? 0 : 1;
    EXPECT_EQ(collapsed, 1);
    EXPECT_EQ(grid.Model().rowCount(), 6);

    // A change that moves the current device to another place keeps it current.
    DeviceCommonInfo device = chosen->Device();
    device.Addresses[DeviceCommonInfo::IP] = "10.0.9.9";
    chosen->FillFromDevice(device, std::string());
    grid.RecordChanged(chosen);
    grid.Populate();
    EXPECT_EQ(grid.Model().RowAt(grid.Model().DisplayRowOf(grid.currentIndex())).record, chosen);
    EXPECT_TRUE(failures.Messages().empty()) << failures.Messages().front();
    grid.RemoveAllRecords();
}

}  // namespace
}  // namespace orvane::test
