/*
 * Checks MemoryReportGrid by itself. The fixture owns the records and hands the grid raw pointers.
 * Added, changed or hidden records reach the rows only at the next Populate, while RemoveRecord
 * changes the rows at once. Sorting by a column, grouping by a column with a caption row per
 * group, unsorting, hiding, the selection and the top row are each checked through the row texts.
 * The large tests compare the grid's rows with a plain sort of the records computed in the test.
 */
#include "views/MemoryReportGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestDevices.h"
#include "views/ReportDeviceRecord.h"

namespace orvane {
namespace {

class MemoryReportGridTest : public ::testing::Test {
protected:
    // The records live in records_, which keeps them alive while the grid holds raw pointers to
    // them. The MAC is built from the host name, so each host name gives its own device.
    ReportDeviceRecord* Add(const std::string& host, const std::string& model)
    {
        DeviceCommonInfo d = test::Device("MAC-" + host, model);
        d.HostName = host;
        records_.push_back(std::make_unique<ReportDeviceRecord>(d, ""));
        grid_.AddRecord(records_.back().get());
        return records_.back().get();
    }

    // Rows as text: "[group]" for a group row, the host name for a device row.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < grid_.RowCount(); ++row) {
            const ReportDeviceRecord* record = grid_.RecordOfRow(row);
            rows.push_back(record == nullptr ? "[" + grid_.GroupCaption(row) + "]" : record->Device().HostName);
        }
        return rows;
    }

    using Rows_t = std::vector<std::string>;
    MemoryReportGrid grid_;
    std::vector<std::unique_ptr<ReportDeviceRecord>> records_;
};

TEST_F(MemoryReportGridTest, RowsAppearAtPopulateInRecordOrder)
{
    Add("c", "M2");
    Add("a", "M1");
    // An added record gets no row until Populate, and RowOfRecord gives -1 until then.
    EXPECT_EQ(grid_.RowCount(), 0);
    EXPECT_EQ(grid_.RowOfRecord(records_[0].get()), -1);
    grid_.Populate();
    // With no sort column, rows follow the order in which records were added.
    EXPECT_EQ(Rows(), (Rows_t{"c", "a"}));
    EXPECT_EQ(grid_.RowOfRecord(records_[1].get()), 1);
}

TEST_F(MemoryReportGridTest, SortsGroupsAndUnsortsKeepingTheShownOrder)
{
    Add("c", "M2");
    Add("a", "M1");
    Add("b", "M2");
    grid_.Populate();
    grid_.SetSortColumn(column::kName);
    // The first Populate is unsorted; the second applies the name sort to rows already shown.
    grid_.Populate();
    EXPECT_EQ(Rows(), (Rows_t{"a", "b", "c"}));

    // A record added or changed later goes to its sorted place.
    Add("aa", "M1");
    // Renames the record "c" to "0" in place. RecordChanged then tells the grid, so the next
    // Populate moves the record to the top, since "0" < "a".
    records_[0]->FillFromDevice(
        [&] {
            DeviceCommonInfo d = records_[0]->Device();
            d.HostName = "0";
            return d;
        }(),
        "");
    grid_.RecordChanged(records_[0].get());
    grid_.Populate();
    EXPECT_EQ(Rows(), (Rows_t{"0", "a", "aa", "b"}));

    grid_.AddGroupColumn(column::kModelName);
    grid_.Populate();
    // Grouped by model: M1 holds a and aa, M2 holds 0 and b. Each group row takes a row index of
    // its own.
    EXPECT_EQ(Rows(), (Rows_t{"[M1]", "a", "aa", "[M2]", "0", "b"}));
    EXPECT_TRUE(grid_.IsGroupRow(3));
    // The first child of group row 3 is row 4. A device row has no children and gives -1.
    EXPECT_EQ(grid_.FirstChildRow(3), 4);
    EXPECT_EQ(grid_.FirstChildRow(4), -1);

    // The last member of a group takes its group row along.
    grid_.RemoveRecord(records_[1].get());
    grid_.RemoveRecord(records_[3].get());
    EXPECT_EQ(Rows(), (Rows_t{"[M2]", "0", "b"}));

    // Clears the grouping and the sort column (-1) but keeps the rows in the order shown; the new
    // record is then added after them.
    grid_.UnsortAndUngroup();
    EXPECT_TRUE(grid_.GroupOrder().empty());
    EXPECT_EQ(grid_.SortColumn(), -1);
    EXPECT_EQ(Rows(), (Rows_t{"0", "b"}));
    Add("new", "M0");
    grid_.Populate();
    EXPECT_EQ(Rows(), (Rows_t{"0", "b", "new"}));
    EXPECT_EQ(grid_.Records().front()->Device().HostName, "0");
}

TEST_F(MemoryReportGridTest, PopulateKeepsTheTopIndexAndDropsTheSelection)
{
    for (const char* host : {"a", "b", "c"})
        Add(host, "M");
    grid_.Populate();
    grid_.SetTopRowIndex(2);
    grid_.SelectRow(1);
    grid_.SelectRow(0);
    // The selection keeps the order rows were selected in, not row order.
    EXPECT_EQ(grid_.SelectedRows(), (std::vector<int>{1, 0}));
    // Row 1 moves up to 0 and stays selected, the removed row drops out of the selection, and top
    // row 2 is clamped to 1, the last of the two rows left.
    grid_.RemoveRecord(records_[0].get());  // rows below move up, the selection follows
    EXPECT_EQ(grid_.SelectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(grid_.TopRowIndex(), 1);  // clamped to the last row
    grid_.Populate();
    // Populate keeps the top row but clears the selection.
    EXPECT_TRUE(grid_.SelectedRows().empty());
}

TEST_F(MemoryReportGridTest, HiddenRecordsKeepTheirPlaceAndFollowChanges)
{
    Add("c", "M2");
    Add("a", "M1");
    Add("b", "M2");
    grid_.SetSortColumn(column::kName);
    grid_.AddGroupColumn(column::kModelName);
    grid_.Populate();
    EXPECT_EQ(Rows(), (Rows_t{"[M1]", "a", "[M2]", "b", "c"}));

    // Hidden at the next Populate; the last shown member takes its group row along.
    grid_.SetRecordHidden(records_[1].get(), true);
    // Hiding takes effect only at Populate; until then all five rows remain.
    EXPECT_EQ(grid_.RowCount(), 5);
    grid_.Populate();
    // Hiding a, the only M1 member, removes the M1 group row as well.
    EXPECT_EQ(Rows(), (Rows_t{"[M2]", "b", "c"}));
    EXPECT_EQ(grid_.RowOfRecord(records_[1].get()), -1);

    // A hidden record changed while hidden comes back at its new place.
    DeviceCommonInfo d = records_[1]->Device();
    d.HostName = "d";
    d.CustomerModelName = d.ModelName = "M2";
    records_[1]->FillFromDevice(d, "");
    grid_.RecordChanged(records_[1].get());
    grid_.Populate();
    // Renamed to "d" in M2 while hidden, the record still has no row until it is shown again.
    EXPECT_EQ(Rows(), (Rows_t{"[M2]", "b", "c"}));
    grid_.SetRecordHidden(records_[1].get(), false);
    grid_.Populate();
    // Shown again, the record appears at its new sorted place after "c".
    EXPECT_EQ(Rows(), (Rows_t{"[M2]", "b", "c", "d"}));

    // Unsorting keeps the shown order, hidden records where they stood in it.
    grid_.SetRecordHidden(records_[2].get(), true);
    grid_.Populate();
    grid_.UnsortAndUngroup();
    // Unsorting with b hidden keeps c and d as shown.
    EXPECT_EQ(Rows(), (Rows_t{"c", "d"}));
    grid_.SetRecordHidden(records_[2].get(), false);
    grid_.Populate();
    // Shown again, b returns before c, where it stood in the shown order.
    EXPECT_EQ(Rows(), (Rows_t{"b", "c", "d"}));
}

// Hiding and showing many records at once takes another path than a few at a time;
// both must give the rows a sort of the shown records gives.
TEST_F(MemoryReportGridTest, ManyHiddenOrShownAtOnceGiveTheSortedRows)
{
    // 300 records with scrambled host names, and models cycling through M0, M1 and M2.
    for (int i = 0; i < 300; ++i)
        Add(std::to_string(1000 + (i * 7919) % 1000), "M" + std::to_string(i % 3));
    // Names descend within groups while the groups ascend by model, the same order the expected
    // comparator uses.
    grid_.SetSortColumn(column::kName, false);
    grid_.AddGroupColumn(column::kModelName);
    grid_.Populate();
    // Rebuilds the rows from the records shown right now: sorted by model ascending, then name
    // descending, with a caption row at each change of model.
    const auto expected = [&] {
        std::vector<std::pair<std::string, std::string>> shown;  // model, name
        for (const auto& record : records_) {
            if (grid_.RowOfRecord(record.get()) >= 0)
                shown.emplace_back(record->Device().ModelName, record->Device().HostName);
        }
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        });
        Rows_t rows;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i == 0 || shown[i].first != shown[i - 1].first)
                rows.push_back("[" + shown[i].first + "]");
            rows.push_back(shown[i].second);
        }
        return rows;
    };
    for (int step : {2, 3, 100}) {  // hides half, a third, then shows a few
        for (std::size_t i = 0; i < records_.size(); ++i)
            grid_.SetRecordHidden(records_[i].get(), i % static_cast<std::size_t>(step) != 0);
        grid_.Populate();
        const Rows_t rows = Rows();
        EXPECT_EQ(rows, expected()) << "every " << step;
        const auto devices =
            std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row[0] != '['; });
        // Shown devices are 300 divided by step, rounded up: 150, 100 and 3.
        EXPECT_EQ(static_cast<std::size_t>(devices),
                  (records_.size() + static_cast<std::size_t>(step) - 1) / static_cast<std::size_t>(step));
    }
    for (const auto& record : records_)
        grid_.SetRecordHidden(record.get(), false);
    grid_.Populate();
    // 300 devices plus three group rows, one per model.
    EXPECT_EQ(grid_.RowCount(), 303);
    EXPECT_EQ(Rows(), expected());
}

// A new sort order or grouping sorts every record at once; the rows must be those of
// a plain stable sort of the records by group and sort key: texts sharing long
// prefixes, empty ones, non-ASCII bytes and ties (kept in record order).
TEST_F(MemoryReportGridTest, ResortingEveryRecordGivesTheStableSortedOrder)
{
    // Names sharing long prefixes, an empty name, a non-ASCII first letter, a trailing 0xff byte
    // and a repeated name, so that some sort keys tie.
    const std::vector<std::string> names{"camera-entrance-north-01",
                                         "camera-entrance-north-02",
                                         "camera-entrance-north-01",
                                         "",
                                         "\u00e9tage-2",
                                         "etage-2",
                                         "camera-entrance",
                                         "camera-entrance-north-01\xff",
                                         "Z",
                                         "camera-entrance-north-1"};
    for (int i = 0; i < 200; ++i) {
        // i*7%10 runs through all ten names, since 7 and 10 share no factor, giving each name 20
        // records. Models cycle through M0, M1 and M2.
        Add(names[static_cast<std::size_t>(i * 7 % 10)], "M" + std::to_string(i % 3));
    }
    std::size_t step = 0;
    for (const bool grouped : {false, true}) {
        for (const int column : {column::kName, column::kMAC, column::kModelName}) {
            for (const bool ascending : {true, false}) {
                SCOPED_TRACE(std::string(grouped ? "grouped, " : "") + "column " + std::to_string(column) +
                             (ascending ? " ascending" : " descending"));
                // A record changed since the last order keeps no stale key.
                ReportDeviceRecord& changed = *records_[step * 37 % records_.size()];
                DeviceCommonInfo device = changed.Device();
                device.HostName = names[step % names.size()];
                device.ModelName = "M" + std::to_string(step % 3);
                changed.FillFromDevice(device, "");
                grid_.RecordChanged(&changed);
                ++step;
                // Each combination starts from no grouping, so groups from the previous round do
                // not stack.
                grid_.ClearGroupOrder();
                if (grouped)
                    grid_.AddGroupColumn(column::kModelName);
                grid_.SetSortColumn(column, ascending);
                grid_.Populate();
                std::vector<const ReportDeviceRecord*> expected;
                for (const auto& record : records_)
                    expected.push_back(record.get());
                // A stable sort of the records in added order: by model text when grouped, then by
                // SortKey. Descending uses > rather than reversing the list, so ties keep record
                // order in both directions.
                std::stable_sort(expected.begin(), expected.end(), [&](const auto* a, const auto* b) {
                    if (grouped && a->Text(column::kModelName) != b->Text(column::kModelName))
                        return a->Text(column::kModelName) < b->Text(column::kModelName);
                    return ascending ? a->SortKey(column) < b->SortKey(column)
                                     : a->SortKey(column) > b->SortKey(column);
                });
                std::vector<const ReportDeviceRecord*> rows;
                // Group rows have no record and are skipped, leaving only device rows to compare.
                for (int row = 0; row < grid_.RowCount(); ++row) {
                    if (const ReportDeviceRecord* record = grid_.RecordOfRow(row))
                        rows.push_back(record);
                }
                EXPECT_EQ(rows, expected);
                // Grouped rows add three caption rows, one each for M0, M1 and M2.
                EXPECT_EQ(grid_.RowCount(), static_cast<int>(records_.size()) + (grouped ? 3 : 0));
            }
        }
    }
}

}  // namespace
}  // namespace orvane
