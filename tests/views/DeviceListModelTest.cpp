/*
 * Tests DeviceListModel, which keeps one ReportDeviceRecord per device in a MemoryReportGrid,
 * taking added, updated and removed device lists through its filters. The fixture wires the model
 * to an in-memory grid and a MorvexDeviceSpec store whose configuration lists feed the rows'
 * detail tips. The tests cover row membership under filters, repeated adds, null lists and unknown
 * message codes, keeping the top row and selection across inserts and resorts, model-name
 * grouping, reloads, the context and column menus, and dragging toward the device tree.
 */
#include "views/DeviceListModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDevices.h"
#include "core/MorvexDeviceSpec.h"
#include "filters/CustomerModelNameFilter.h"
#include "filters/DeviceIPFilter.h"
#include "views/CommandIds.h"
#include "views/DetailTip.h"
#include "views/MemoryReportGrid.h"

namespace orvane {
namespace {

// The MAC is built from the first host name, so a copy renamed later is still the same device to
// the model.
DeviceCommonInfo Named(const std::string& host, const std::string& model = "M-100")
{
    DeviceCommonInfo d = test::Device("00:00:" + host, model);
    d.HostName = host;
    return d;
}

class DeviceListModelTest : public ::testing::Test {
protected:
    // Host names of the rows in display order; "[group]" for group rows.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < grid_.RowCount(); ++row) {
            const ReportDeviceRecord* record = grid_.RecordOfRow(row);
            // RecordOfRow gives null for a group row, so the group's caption is shown bracketed in
            // its place.
            rows.push_back(record == nullptr ? "[" + grid_.GroupCaption(row) + "]" : record->Device().HostName);
        }
        return rows;
    }
    // Host names in the list's own order, used to compare selections and dragged lists.
    std::vector<std::string> Hosts(const DeviceList& devices) const
    {
        std::vector<std::string> hosts;
        for (const auto& d : devices)
            hosts.push_back(d.HostName);
        return hosts;
    }
    // Row of the device row with this host name, or -1 when no row shows it; group rows are
    // skipped.
    int RowOf(const std::string& host) const
    {
        for (int row = 0; row < grid_.RowCount(); ++row) {
            const ReportDeviceRecord* record = grid_.RecordOfRow(row);
            if (record != nullptr && record->Device().HostName == host)
                return row;
        }
        return -1;
    }
    // Every add here must return 0, the result the handlers give for a non-null list.
    void Add(const DeviceList& devices) { ASSERT_EQ(model_.OnDevicesAdded(&devices), 0); }

    using Strings = std::vector<std::string>;
    // Declared before model_ because model_ is built from references to the store and grid, and
    // members are constructed in declaration order.
    MorvexDeviceSpec store_;
    MemoryReportGrid grid_;
    DeviceListModel model_{grid_, &store_};
};

TEST_F(DeviceListModelTest, FollowsAddsUpdatesAndRemovalsThroughTheFilters)
{
    DeviceIPFilter range("192.168.0.1", "192.168.0.99");
    model_.AddFilter(&range);
    DeviceCommonInfo inside = Named("inside");
    inside.Addresses[DeviceCommonInfo::IP] = "192.168.0.10";
    DeviceCommonInfo outside = Named("outside");
    outside.Addresses[DeviceCommonInfo::IP] = "192.168.0.200";
    Add({inside, outside});
    EXPECT_EQ(Rows(), (Strings{"inside"}));

    // An update of a device outside the range adds nothing.
    DeviceCommonInfo outsideMoved = outside;
    outsideMoved.HostName = "outside moved";
    const DeviceList updateOutside{outsideMoved};
    // Returns 0 even though the filtered-out update changes nothing.
    EXPECT_EQ(model_.OnDevicesUpdated(&updateOutside), 0);
    EXPECT_EQ(Rows(), (Strings{"inside"}));

    // An update refreshes the row; one that leaves the range takes the row away.
    DeviceCommonInfo renamed = inside;
    renamed.HostName = "renamed";
    renamed.CheckStatus = DeviceStatus::NeedLogin;
    const DeviceList update1{renamed};
    model_.OnDevicesUpdated(&update1);
    EXPECT_EQ(Rows(), (Strings{"renamed"}));
    // The refreshed record takes its status image from the new CheckStatus: 3 for NeedLogin.
    EXPECT_EQ(grid_.RecordOfRow(0)->StatusImage(), 3);
    DeviceCommonInfo gone = renamed;
    gone.HostName = "left the range";
    gone.Addresses[DeviceCommonInfo::IP] = "10.0.0.1";
    const DeviceList update2{gone};
    model_.OnDevicesUpdated(&update2);
    // An update that fails the filter deletes the row rather than leaving stale data in it.
    EXPECT_EQ(Rows(), Strings{});

    // One that comes into the range gets its row, once however often it is told.
    outsideMoved.Addresses[DeviceCommonInfo::IP] = "192.168.0.20";
    const DeviceList cameIn{outsideMoved};
    model_.OnDevicesUpdated(&cameIn);
    // The add after the update that already made the row leaves a single row.
    model_.OnDevicesAdded(&cameIn);
    EXPECT_EQ(Rows(), (Strings{"outside moved"}));

    // A removal takes the row away whatever the filters say now.
    DeviceCommonInfo movedOut = outsideMoved;
    movedOut.Addresses[DeviceCommonInfo::IP] = "10.0.0.2";
    const DeviceList removeMoved{movedOut};
    // Code 2026 is handled as a removal: the record goes although the new IP would fail the range
    // filter.
    EXPECT_EQ(model_.OnDeviceMessage(2026, &removeMoved), 0);
    EXPECT_EQ(model_.RecordCount(), 0u);
    EXPECT_EQ(grid_.RowCount(), 0);
}

TEST_F(DeviceListModelTest, NullListsAndUnknownMessagesChangeNothing)
{
    Add({Named("a")});
    // Each null list is refused with -1 and the rows stay as they were.
    EXPECT_EQ(model_.OnDevicesAdded(nullptr), -1);
    EXPECT_EQ(model_.OnDevicesUpdated(nullptr), -1);
    EXPECT_EQ(model_.OnDevicesRemoved(nullptr), -1);
    const DeviceList list{Named("b")};
    // An unknown code is refused with -1 and its device is not added.
    EXPECT_EQ(model_.OnDeviceMessage(2027, &list), -1);
    EXPECT_EQ(Rows(), (Strings{"a"}));
}

TEST_F(DeviceListModelTest, ADeviceHasOneRowHoweverOftenItIsAdded)
{
    // A refill from a snapshot and the change still queued for the same device.
    DeviceCommonInfo d = Named("twice");
    Add({d});
    d.HostName = "newer";
    // The second add of the same MAC replaces the record's data instead of adding a row.
    Add({d});
    EXPECT_EQ(model_.RecordCount(), 1u);
    EXPECT_EQ(Rows(), (Strings{"newer"}));
    const DeviceList list{d};
    model_.OnDevicesRemoved(&list);
    EXPECT_EQ(model_.RecordCount(), 0u);
}

TEST_F(DeviceListModelTest, TipsComeFromTheConfigurationStore)
{
    DeviceCommonInfo withConfig = Named("with");
    DeviceCommonInfo without = Named("without");
    store_.AddDevices({withConfig, without});
    // Configuration lists are stored by MAC; "without" gets none for now.
    store_.SetDeviceConfig(withConfig.MAC, "rtsp_port=554\n");
    Add({withConfig, without});
    const ReportDeviceRecord* row = model_.FindRecord(withConfig);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->DetailTip().find("<td>554</td>"), std::string::npos);
    // The IP column's tooltip is the detail tip itself.
    EXPECT_EQ(row->Tooltip(column::kIP), row->DetailTip());
    EXPECT_EQ(model_.FindRecord(without)->DetailTip(), kNoDetailTip);

    // The checker stores a list later; the next update shows it.
    store_.SetDeviceConfig(without.MAC, "http_port=8080\n");
    DeviceCommonInfo checked = without;
    checked.CheckStatus = DeviceStatus::NeedLogin;
    const DeviceList update{checked};
    // The tip is rebuilt from the store on update, so the list stored after the add now shows.
    model_.OnDevicesUpdated(&update);
    EXPECT_NE(model_.FindRecord(without)->DetailTip().find("<td>8080</td>"), std::string::npos);

    // A grid without a store still builds rows.
    MemoryReportGrid grid;
    // With no store every row falls back to kNoDetailTip.
    DeviceListModel bare(grid, nullptr);
    const DeviceList list{withConfig};
    bare.OnDevicesAdded(&list);
    EXPECT_EQ(bare.FindRecord(withConfig)->DetailTip(), kNoDetailTip);
}

TEST_F(DeviceListModelTest, AddsKeepTheTopRowAndTheSelection)
{
    // Sorting by name makes the insert positions known.
    grid_.SetSortColumn(column::kName);
    Add({Named("b"), Named("d"), Named("f"), Named("h"), Named("j")});
    grid_.SetTopRowIndex(RowOf("f"));
    grid_.SelectRow(RowOf("h"));
    grid_.SelectRow(RowOf("d"));

    Add({Named("a"), Named("c")});  // both sort above the top row
    EXPECT_EQ(Rows(), (Strings{"a", "b", "c", "d", "f", "h", "j"}));
    // f was row 2 and is row 4 after a and c are inserted above it; the grid still starts at f.
    EXPECT_EQ(grid_.TopRowIndex(), RowOf("f"));
    // Selected devices come back in the order they were selected, h then d, not row order.
    EXPECT_EQ(Hosts(model_.GetSelectedDevices()), (Strings{"h", "d"}));

    DeviceCommonInfo renamed = Named("j");
    renamed.HostName = "0";  // moves to the top
    const DeviceList update{renamed};
    model_.OnDevicesUpdated(&update);
    EXPECT_EQ(Rows(), (Strings{"0", "a", "b", "c", "d", "f", "h"}));
    // j sat below f; renamed "0" it sorts first, pushing f from row 4 to 5, and the top row
    // follows.
    EXPECT_EQ(grid_.TopRowIndex(), RowOf("f"));
    EXPECT_EQ(Hosts(model_.GetSelectedDevices()), (Strings{"h", "d"}));
}

TEST_F(DeviceListModelTest, GroupRowsAreNeitherSelectedNorHandedOn)
{
    Add({Named("a1", "A"), Named("b1", "B"), Named("a2", "A")});
    model_.SetModelNameGrouping(true);
    // Groups come in model-name order, each headed by a group row; no sort column is set here.
    EXPECT_EQ(Rows(), (Strings{"[A]", "a1", "a2", "[B]", "b1"}));

    // A top row that is a group row is kept through its first child.
    grid_.SetTopRowIndex(3);
    Add({Named("a0", "A")});
    // Within a group rows keep arrival order, so a0 follows a2.
    EXPECT_EQ(Rows(), (Strings{"[A]", "a1", "a2", "a0", "[B]", "b1"}));
    // "[B]" moves to row 4, and the top row goes to its first child b1 at row 5.
    EXPECT_EQ(grid_.TopRowIndex(), RowOf("b1"));

    grid_.SelectRow(0);
    grid_.SelectRow(2);
    grid_.SelectRow(4);
    // Rows 0 and 4 are group rows, so only a2 is handed on.
    EXPECT_EQ(Hosts(model_.GetSelectedDevices()), (Strings{"a2"}));
    model_.OnSelectionChanged();  // drops the first group row only
    EXPECT_EQ(grid_.SelectedRows(), (std::vector<int>{2, 4}));
    // Each call drops one group row, so this second call removes "[B]" at row 4.
    model_.OnSelectionChanged();
    EXPECT_EQ(grid_.SelectedRows(), (std::vector<int>{2}));

    model_.SetModelNameGrouping(false);
    // Without grouping the rows return to arrival order.
    EXPECT_EQ(Rows(), (Strings{"a1", "b1", "a2", "a0"}));
}

TEST_F(DeviceListModelTest, ReloadShowsWhatPassesTheNewFilters)
{
    Add({Named("a1", "A"), Named("b1", "B")});
    grid_.SelectRow(0);
    CustomerModelNameFilter onlyB("B");
    model_.AddFilter(&onlyB);
    // A reload replaces every row with those of the new list that pass the filters; a1 is filtered
    // out and its selection goes with it.
    model_.ReloadDevices({Named("a1", "A"), Named("b1", "B"), Named("b2", "B")});
    EXPECT_EQ(Rows(), (Strings{"b1", "b2"}));
    EXPECT_TRUE(model_.GetSelectedDevices().empty());
}

TEST_F(DeviceListModelTest, ContextMenuNeedsACellAndASelection)
{
    Add({Named("a"), Named("b")});
    // Nothing is selected yet, so no menu even on a cell.
    EXPECT_FALSE(model_.OnCellRightClick(true).has_value());
    grid_.SelectRow(1);
    // A selection alone gives no menu without a cell.
    EXPECT_FALSE(model_.OnCellRightClick(false).has_value());
    const auto menu = model_.OnCellRightClick(true);
    ASSERT_TRUE(menu.has_value());
    EXPECT_TRUE(menu->HasCommand(cmd::kOpenWebPage));
    EXPECT_EQ(DeviceListModel::DoubleClickCommand(), 32777);
}

TEST_F(DeviceListModelTest, ColumnMenuTogglesVisibility)
{
    // One item per column; item i carries command id i + 1, which leaves 0 for a dismissed menu.
    Menu menu = model_.ColumnMenu();
    ASSERT_EQ(menu.items.size(), 17u);
    const char* captions[] = {"",
                              "Status",
                              "Model Name",
                              "Name",
                              "MAC Address",
                              "IP Address",
                              "Wireless IP Address",
                              "Zero Conf. IP",
                              "Version",
                              "Subnet Mask",
                              "Gateway",
                              "DHCP",
                              "HTTP Port",
                              "HTTPS Port",
                              "ONVIF",
                              "Serial No.",
                              "Last Seen"};
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(menu.items[i].text, captions[i]);
        EXPECT_EQ(menu.items[i].commandId, i + 1);
        EXPECT_EQ(menu.items[i].checked, i < column::kBaseCount) << "the optional columns start hidden";
    }
    // Choosing column + 1 toggles that column: MAC goes hidden, and choosing it again shows it.
    model_.OnColumnMenuChosen(column::kMAC + 1);
    EXPECT_FALSE(grid_.IsColumnVisible(column::kMAC));
    EXPECT_FALSE(model_.ColumnMenu().items[column::kMAC].checked);
    model_.OnColumnMenuChosen(0);  // dismissed
    model_.OnColumnMenuChosen(column::kMAC + 1);
    EXPECT_TRUE(grid_.IsColumnVisible(column::kMAC));
}

TEST_F(DeviceListModelTest, DraggingUngroupsAndHandsTheSelectionToTheTree)
{
    Add({Named("b1", "B"), Named("a1", "A"), Named("a2", "A")});
    model_.SetModelNameGrouping(true);
    // Descending by name, so a2 comes before a1 inside group A.
    grid_.SetSortColumn(column::kName, false);
    grid_.Populate();
    EXPECT_EQ(Rows(), (Strings{"[A]", "a2", "a1", "[B]", "b1"}));
    grid_.SelectRow(2);
    grid_.SelectRow(4);

    EXPECT_FALSE(model_.BeginDrag(0));  // a group row
    // Past the last of the five rows.
    EXPECT_FALSE(model_.BeginDrag(17));
    EXPECT_FALSE(model_.IsDragging());
    ASSERT_TRUE(model_.BeginDrag(2));
    EXPECT_TRUE(model_.IsDragging());
    // The dragged devices are the selected device rows, a1 and b1.
    EXPECT_EQ(Hosts(model_.DraggedDevices()), (Strings{"a1", "b1"}));
    EXPECT_EQ(Rows(), (Strings{"a2", "a1", "b1"}));  // the shown order stays
    // Starting a drag ungroups and unsorts the grid, leaving sort column -1.
    EXPECT_TRUE(grid_.GroupOrder().empty());
    EXPECT_EQ(grid_.SortColumn(), -1);

    // The device tree and the report control share one cursor; anywhere else gets another.
    EXPECT_EQ(model_.DragCursor(DeviceListModel::DropTarget::DeviceTree), 32649);
    EXPECT_EQ(model_.DragCursor(DeviceListModel::DropTarget::ReportControl), 32649);
    EXPECT_EQ(model_.DragCursor(DeviceListModel::DropTarget::Elsewhere), 32648);
    // A drop on the tree hands on the dragged devices and ends the drag.
    EXPECT_EQ(Hosts(model_.EndDrag(DeviceListModel::DropTarget::DeviceTree)), (Strings{"a1", "b1"}));
    EXPECT_FALSE(model_.IsDragging());

    // After ungrouping row 0 is a2, a device row, so this drag can start.
    grid_.SelectRow(0);
    ASSERT_TRUE(model_.BeginDrag(0));
    // A drop back on the list hands on nothing.
    EXPECT_TRUE(model_.EndDrag(DeviceListModel::DropTarget::ReportControl).empty());
}

TEST_F(DeviceListModelTest, UnsortingKeepsTheShownOrderAndOneRowPerDevice)
{
    const DeviceCommonInfo first = Named("z first");
    const DeviceCommonInfo second = Named("a second");
    Add({first, second});
    grid_.SetSortColumn(column::kName);
    grid_.Populate();
    // Unsorting keeps the sorted order as the shown order instead of going back to arrival order.
    model_.UnsortAndUngroup();
    EXPECT_EQ(Rows(), (Strings{"a second", "z first"}));
    // A repeated add of "z first" refreshes its row in place and leaves one row per device.
    Add({first});
    EXPECT_EQ(Rows(), (Strings{"a second", "z first"}));
    EXPECT_EQ(model_.FindRecord(first)->Device().HostName, "z first");
}

}  // namespace
}  // namespace orvane
