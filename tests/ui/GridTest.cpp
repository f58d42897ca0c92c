// The device grid: columns, cells and tips, sorting and grouping, selection,
// popups, the watermark and the commands it hands on.

#include <QAbstractItemModel>
#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTextDocument>

#include "UiTestSupport.h"
#include "core/MorvexDeviceSpec.h"
#include "ui/CChildView.h"
#include "ui/PopupMenu.h"
#include "ui/ReportCtrl.h"
#include "views/CommandIds.h"
#include "views/GridMenus.h"
#include "views/ReportColumns.h"

namespace orvane::test {
namespace {

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In gtest a fatal failure in SetUp skips the test body, so no test runs against a view
        // that failed to create. The store is declared before the view, so it is constructed first
        // and destroyed last, and the view is handed its address.
        ASSERT_TRUE(view.Create(0, &store));
        view.resize(900, 400);
    }

    // The store takes the devices first and the model is told afterwards, so the model is only
    // notified of devices the store already holds. The model receives the address of the caller's
    // list, not a copy.
    void Add(const DeviceList& devices)
    {
        store.AddDevices(devices);
        view.Model().OnDevicesAdded(&devices);
    }
    // Returns the model the grid widget itself displays, so tests read cells and headers as Qt
    // would paint them rather than through the test's own bookkeeping.
    QAbstractItemModel& Items() { return *view.Grid().model(); }
    // The texts of one column, rows in display order.
    std::vector<std::string> Column(int column)
    {
        // Group rows have no record (RecordOfRow returns null) and come out as "[group]", so
        // expectations can show where group rows fall among device rows.
        std::vector<std::string> texts;
        ReportCtrl& grid = view.Grid();
        for (int row = 0; row < grid.RowCount(); ++row) {
            const ReportDeviceRecord* record = grid.RecordOfRow(row);
            texts.push_back(record != nullptr ? record->Text(column) : "[group]");
        }
        return texts;
    }
    // Selects display rows as a user would (through the view's selection model).
    void UserSelects(std::initializer_list<int> rows)
    {
        // Each row goes through the selection model with Select, which adds to the selection
        // without clearing it, so the grid's own selection handling runs. Rows are added in the
        // order given, and selecting {2, 0} later yields cam-3 before cam-1.
        for (int row : rows) {
            view.Grid().selectionModel()->select(view.Grid().Model().IndexOfDisplayRow(row),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    MorvexDeviceSpec store;
    CChildView view;
};

TEST_F(GridTest, ColumnsHaveTheirCaptionsWidthsAndResizeModes)
{
    QHeaderView* header = view.Grid().header();
    // Seventeen columns in all; the loop below checks each kReportColumns entry by its itemIndex.
    ASSERT_EQ(Items().columnCount(), 17);
    for (const ReportColumn& column : kReportColumns) {
        // A section starts hidden exactly when its column is not shown at start. Its width is only
        // compared for shown columns, since a hidden section's size is not its configured width.
        EXPECT_EQ(header->isSectionHidden(column.itemIndex), !column.shownAtStart) << column.caption;
        if (column.shownAtStart) {
            EXPECT_EQ(header->sectionSize(column.itemIndex), column.width) << column.caption;
        }
        // The header tooltip repeats the caption, and each column's resize mode follows its
        // resizable flag: Interactive or Fixed.
        const QVariant tip = Items().headerData(column.itemIndex, Qt::Horizontal, Qt::ToolTipRole);
        EXPECT_EQ(tip.toString().toStdString(), std::string(column.caption));
        EXPECT_EQ(header->sectionResizeMode(column.itemIndex),
                  column.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
    // The display text of the IP column is its caption, while the status header carries an image
    // instead of text.
    EXPECT_EQ(Items().headerData(column::kIP, Qt::Horizontal).toString(), "IP Address");
    EXPECT_FALSE(Items().headerData(column::kStatus, Qt::Horizontal, Qt::DecorationRole).isNull());
}

TEST_F(GridTest, CellsShowStatusImagesStatusTextsAndDetailTips)
{
    DeviceCommonInfo connected = MakeDevice(1);
    connected.CustomerModelName = "OEM-1";
    DeviceCommonInfo needLogin = MakeDevice(2, "TRN-D2120", "TorModel", DeviceStatus::NeedLogin);
    DeviceCommonInfo failed = MakeDevice(3, "TRN-D2120", "TorModel", DeviceStatus::ConnectionFailed);
    Add({connected, needLogin, failed});
    // The configuration reaches the store first, and only the following OnDevicesUpdated lets the
    // row rebuild its version tip from one channel and one stream with a 1920x1080 resolution.
    store.SetDeviceConfig(connected.MAC,
                          "total_ch=1\ntotal_strm=1\nch1_strm1_codec=H.264\nch1_strm1_res=1920x1080\nhttp_port=80\n");
    const DeviceList updated{connected};
    view.Model().OnDevicesUpdated(&updated);
    ASSERT_EQ(view.Grid().RowCount(), 3);

    // Maps a display row and a column to the model index the grid shows, so rows are addressed as
    // the user sees them.
    auto cell = [&](int row, int column) { return view.Grid().Model().IndexOfDisplayRow(row, column); };
    // The row shows the device's CustomerModelName, "OEM-1", in the model column.
    EXPECT_EQ(Items().data(cell(0, column::kModelName)).toString(), "OEM-1");
    EXPECT_EQ(Items().data(cell(0, column::kIP)).toString(), "10.0.0.2");
    const struct {
        int row;
        const char* text;
    } statuses[] = {{0, " Connected"}, {1, " Need Login"}, {2, " Connection Failed"}};
    // For each of the three statuses the text goes only into the tooltip, with a leading space.
    // The cell shows an image and an empty display text.
    for (const auto& status : statuses) {
        EXPECT_EQ(Items().data(cell(status.row, column::kStatus), Qt::ToolTipRole).toString(), status.text);
        EXPECT_FALSE(Items().data(cell(status.row, column::kStatus), Qt::DecorationRole).isNull());
        EXPECT_TRUE(Items().data(cell(status.row, column::kStatus)).toString().isEmpty());
    }
    // The version tip is rich text built from the stored configuration, so it lists the stream and
    // its resolution.
    const QString tip = Items().data(cell(0, column::kVersion), Qt::ToolTipRole).toString();
    EXPECT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Chanel1 Stream1"));
    EXPECT_TRUE(tip.contains("1920x1080"));
    // The device needing a login has no configuration stored, so its name tip says that details
    // are not yet available.
    EXPECT_EQ(Items().data(cell(1, column::kName), Qt::ToolTipRole).toString(),
              "Detail informations are not retreived yet");
    // The first device's address is not shared, so its blank column carries no tooltip at all.
    EXPECT_TRUE(Items().data(cell(0, column::kBlank), Qt::ToolTipRole).isNull());
}

TEST_F(GridTest, TooltipsShowWhatDevicesCallThemselvesAsTextNeverAsMarkup)
{
    // A tooltip Qt takes for markup is drawn as markup: a host name could paint a fake
    // status or a picture thousands of pixels wide over the window.
    const std::vector<std::string> hostile = {"<b style=\"color:green\">Connected</b>", "<img src=\"x\" width=4777>",
                                              "<table><tr><td>cam</td></tr></table>", "a & b <i>c</i>"};
    DeviceList devices;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        // Device numbers 10 + 2i and 11 + 2i give eight distinct devices: i = 0 gives 10 and 11,
        // and i = 3 gives 16 and 17.
        DeviceCommonInfo plain = MakeDevice(10 + 2 * static_cast<int>(i));
        DeviceCommonInfo rogue = MakeDevice(11 + 2 * static_cast<int>(i));
        rogue.HostName = hostile[i];
        // One address, two devices: each one's tip names the other.
        rogue.Addresses[DeviceCommonInfo::IP] = plain.Addresses[DeviceCommonInfo::IP];
        devices.push_back(plain);
        devices.push_back(rogue);
    }
    Add(devices);
    // Every device gets its own row, so the loop below reads eight tips.
    ASSERT_EQ(view.Grid().RowCount(), static_cast<int>(devices.size()));
    QStringList shownTips;
    for (int row = 0; row < view.Grid().RowCount(); ++row) {
        const QString tip =
            Items().data(view.Grid().Model().IndexOfDisplayRow(row, column::kBlank), Qt::ToolTipRole).toString();
        // As QToolTip draws it.
        QTextDocument shown;
        // Same rule QToolTip applies: text that Qt::mightBeRichText accepts is laid out as HTML,
        // anything else as plain text.
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        // Both devices of a pair share one address, so every row's tip, plain or rogue, must read
        // as an address conflict.
        EXPECT_TRUE(shown.toPlainText().startsWith(QStringLiteral("Address conflict"))) << tip.toStdString();
        shownTips << shown.toPlainText();
    }
    // If a tip were parsed as HTML, the tags would be consumed and the name would not appear
    // literally. Each name must therefore survive, tags and all, in the text the user sees.
    for (const std::string& name : hostile) {
        EXPECT_TRUE(shownTips.join(QStringLiteral("\n")).contains(QString::fromStdString(name)))
            << "the host name shows as the text it is: " << name;
    }
}

TEST_F(GridTest, HeaderClickSortsAndGroupingMakesGroupRows)
{
    Add({MakeDevice(1, "B-200"), MakeDevice(2, "A-100"), MakeDevice(3, "C-300"), MakeDevice(4, "A-100")});
    // Setting the indicator emits the header's sort signal just as a click does, so the grid
    // re-sorts through its normal path.
    view.Grid().header()->setSortIndicator(column::kModelName, Qt::AscendingOrder);  // as a click does
    // Ascending order puts the two A-100 devices next to each other; descending order reverses the
    // whole list.
    EXPECT_EQ(Column(column::kModelName), std::vector<std::string>({"A-100", "A-100", "B-200", "C-300"}));
    view.Grid().header()->setSortIndicator(column::kModelName, Qt::DescendingOrder);
    EXPECT_EQ(Column(column::kModelName), std::vector<std::string>({"C-300", "B-200", "A-100", "A-100"}));

    // With grouping on, each model gets a group row followed by its devices, and groups run in
    // ascending order even though the sort was descending.
    view.Model().SetModelNameGrouping(true);
    ReportCtrl& grid = view.Grid();
    EXPECT_EQ(Column(column::kModelName),
              std::vector<std::string>({"[group]", "A-100", "A-100", "[group]", "B-200", "[group]", "C-300"}));
    // The model becomes a tree: three top-level group rows, and the A-100 group holds two
    // children.
    ASSERT_EQ(Items().rowCount(), 3) << "one top-level row per group";
    EXPECT_EQ(Items().rowCount(Items().index(0, 0)), 2);
    // The caption is drawn across the row, not clipped to the narrow first column.
    const QRect groupRow = grid.visualRect(Items().index(0, 0));
    // The caption rect spans past column 0 and stops 5 pixels short of the viewport's right edge.
    EXPECT_GT(grid.GroupCaptionRect(groupRow).width(), grid.columnWidth(0));
    EXPECT_EQ(grid.GroupCaptionRect(groupRow).right(), grid.viewport()->width() - 5);
    // The group row's own text is "Model Name: " followed by the model, in bold, and the group
    // starts expanded.
    EXPECT_EQ(Items().data(Items().index(0, 0)).toString(), "Model Name: A-100");
    EXPECT_TRUE(Items().data(Items().index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(grid.isExpanded(Items().index(0, 0)));

    // A drag ungroups and unsorts, keeping the order the rows showed.
    grid.UnsortAndUngroup();
    // The kept order is the grouped one (A, A, B, C), not the descending sort that was set before
    // grouping. Every device is again a top-level row, and a section of -1 means no sort
    // indicator.
    EXPECT_EQ(Column(column::kModelName), std::vector<std::string>({"A-100", "A-100", "B-200", "C-300"}));
    EXPECT_EQ(Items().rowCount(), 4);
    EXPECT_EQ(grid.header()->sortIndicatorSection(), -1);
}

TEST_F(GridTest, SelectionKeepsItsOrderAcrossUpdatesAndDropsGroupRows)
{
    Add({MakeDevice(1), MakeDevice(2), MakeDevice(3)});
    // Rows are selected bottom first: row 2 (cam-3), then row 0 (cam-1). GetSelectedDevices
    // returns them in that selection order, not in display order.
    UserSelects({2, 0});
    DeviceList selected = view.Model().GetSelectedDevices();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].HostName, "cam-3");
    EXPECT_EQ(selected[1].HostName, "cam-1");

    // New rows sorted in above them rebuild the rows; the selection follows its devices.
    view.Grid().header()->setSortIndicator(column::kName, Qt::DescendingOrder);
    Add({MakeDevice(9), MakeDevice(5)});
    selected = view.Model().GetSelectedDevices();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].HostName, "cam-3");
    EXPECT_EQ(selected[1].HostName, "cam-1");
    const DeviceList removed{MakeDevice(3)};
    // Removing cam-3 takes it out of the selection, leaving cam-1 alone.
    view.Model().OnDevicesRemoved(&removed);
    selected = view.Model().GetSelectedDevices();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].HostName, "cam-1");

    // A group row the user selects is dropped from the selection.
    view.Model().SetModelNameGrouping(true);
    view.Grid().ClearSelection();
    // Grouping puts a group row at display row 0; the selection is cleared first so only the new
    // picks count.
    ASSERT_TRUE(view.Grid().IsGroupRow(0));
    UserSelects({0, 1});
    const std::vector<int> rows = view.Grid().SelectedRows();
    // Of rows 0 and 1, only the device row 1 remains selected.
    EXPECT_EQ(rows, std::vector<int>({1}));
}

// One context-menu scenario: a name for SCOPED_TRACE, the devices to load and select, and the
// commands expected to be enabled, in menu order.
struct MenuCase {
    const char* name;
    DeviceList selection;
    std::vector<int> commands;
};

TEST_F(GridTest, ContextMenuOffersTheCommandsTheSelectionAllows)
{
    using namespace cmd;
    // The full set of operation commands, all of which one connected VekModel device enables.
    const std::vector<int> all = {kRemoteSetup,    kQuickView,       kAssignIP, kRestart,     kReset,
                                  kFactoryDefault, kUpgradeFirmware, kLogIn,    kOpenWebPage, kEmergencyUpgrade};
    // The enabled set shrinks with the selection. A TorModel lacks only kEmergencyUpgrade, and a
    // NeedLogin device also loses setup, view, firmware and the web page is kept. An unreachable
    // device loses the web page too. Two devices of one model keep setup and firmware but not
    // quick view or the web page, and two models keep five commands.
    const MenuCase cases[] = {
        {"one connected VekModel", {MakeDevice(1, "VKC-1300", "VekModel")}, all},
        {"one TorModel",
         {MakeDevice(1)},
         {kRemoteSetup, kQuickView, kAssignIP, kRestart, kReset, kFactoryDefault, kUpgradeFirmware, kLogIn,
          kOpenWebPage}},
        {"one needing a login",
         {MakeDevice(1, "TRN-B2120", "TorModel", DeviceStatus::NeedLogin)},
         {kAssignIP, kRestart, kReset, kFactoryDefault, kLogIn, kOpenWebPage}},
        {"one unreachable",
         {MakeDevice(1, "TRN-B2120", "TorModel", DeviceStatus::ConnectionFailed)},
         {kAssignIP, kRestart, kReset, kFactoryDefault, kLogIn}},
        {"two of one model",
         {MakeDevice(1), MakeDevice(2)},
         {kRemoteSetup, kAssignIP, kRestart, kReset, kFactoryDefault, kUpgradeFirmware, kLogIn}},
        {"two of two models",
         {MakeDevice(1), MakeDevice(2, "TRN-D2120")},
         {kAssignIP, kRestart, kReset, kFactoryDefault, kLogIn}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid is reloaded with exactly the case's devices and every row is then selected, so
        // the menu is built for the whole case.
        view.Model().ReloadDevices(c.selection);
        view.Grid().ClearSelection();
        for (int row = 0; row < view.Grid().RowCount(); ++row)
            view.Grid().SelectRow(row);
        std::unique_ptr<QMenu> popup = view.ContextMenuForSelection();
        ASSERT_NE(popup, nullptr);
        std::vector<int> commands;
        std::vector<int> copies;
        std::size_t operations = 0;
        for (QAction* action : PopupMenu::CommandActions(*popup)) {
            // Ids from kCopyAddress upward are counted as copy commands. This relies on the copy
            // ids being numbered after every operation id.
            if (PopupMenu::CommandOf(action) >= kCopyAddress) {
                copies.push_back(PopupMenu::CommandOf(action));
                continue;
            }
            // Disabled operations are counted too, so the total can be compared with the full
            // operations menu.
            ++operations;
            // A command the selection cannot take shows greyed, saying why.
            if (!action->isEnabled()) {
                EXPECT_FALSE(action->toolTip().isEmpty()) << action->text().toStdString();
                continue;
            }
            commands.push_back(PopupMenu::CommandOf(action));
            // Only ids from kRemoteSetup up to kRemoteSetup + 6 are required to carry an icon; the
            // other enabled commands are not checked for one.
            const int image = PopupMenu::CommandOf(action) - kRemoteSetup;
            if (image >= 0 && image < 7) {
                EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
            }
        }
        EXPECT_EQ(commands, c.commands);
        // Enabled plus disabled operations must equal the full menu's ids, so a command is greyed
        // rather than dropped.
        EXPECT_EQ(operations, FullGridOperationsMenu().CommandIds().size()) << "no command vanishes";
        EXPECT_EQ(copies, (std::vector<int>{kCopyAddress, kCopyMAC, kCopyRow})) << "Copy comes last, in its submenu";
        // The maintenance commands sit in their submenu.
        bool maintenance = false;
        // Only top-level actions are scanned, so the Maintenance submenu must hang directly off
        // the popup.
        for (QAction* action : popup->actions()) {
            if (action->menu() != nullptr && action->text() == "&Maintenance")
                maintenance = true;
        }
        EXPECT_TRUE(maintenance);
    }
    view.Grid().ClearSelection();
    // With nothing selected, ContextMenuForSelection returns no menu at all.
    EXPECT_EQ(view.ContextMenuForSelection(), nullptr) << "no selection, no menu";
}

TEST_F(GridTest, ColumnMenuTogglesColumns)
{
    std::unique_ptr<QMenu> popup = view.ColumnMenu();
    const std::vector<QAction*> items = PopupMenu::CommandActions(*popup);
    // One item per column, indexed like the columns, so items[column::kMAC] toggles the MAC
    // column.
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(items[5]->text(), "IP Address");
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->isChecked(), i < 9u) << i;
    // Choosing the item toggles the column. A menu built afterwards reflects the new state, and
    // choosing it again shows the column back at width 120.
    view.Model().OnColumnMenuChosen(PopupMenu::CommandOf(items[column::kMAC]));
    EXPECT_TRUE(view.Grid().isColumnHidden(column::kMAC));
    EXPECT_FALSE(PopupMenu::CommandActions(*view.ColumnMenu())[column::kMAC]->isChecked());
    view.Model().OnColumnMenuChosen(PopupMenu::CommandOf(items[column::kMAC]));
    EXPECT_FALSE(view.Grid().isColumnHidden(column::kMAC));
    EXPECT_EQ(view.Grid().header()->sectionSize(column::kMAC), 120);
}

TEST_F(GridTest, WatermarkIsDrawnOnlyWhereItFits)
{
    ReportCtrl& grid = view.Grid();
    // The watermark's opacity starts at 100 before any call sets it.
    EXPECT_EQ(grid.WatermarkOpacity(), 100);
    // The picture is 122 by 108 with a 50-pixel margin, and its origin must be at least 1 on each
    // axis. A size of 173 by 159 gives 173 - 122 - 50 = 1 and 159 - 108 - 50 = 1. One pixel less
    // on either axis gives no origin.
    EXPECT_FALSE(grid.WatermarkOrigin(QSize(172, 300)).has_value());
    EXPECT_FALSE(grid.WatermarkOrigin(QSize(400, 158)).has_value());
    EXPECT_EQ(grid.WatermarkOrigin(QSize(173, 159)), QPoint(1, 1));
    // For 900 by 400 the origin is (728, 242), placing the picture 50 pixels in from the
    // bottom-right corner.
    EXPECT_EQ(grid.WatermarkOrigin(QSize(900, 400)), QPoint(900 - 122 - 50, 400 - 108 - 50));

    // Drawn: the picture's middle shows through the empty grid.
    view.resize(600, 400);
    view.show();
    ProcessEvents();
    const QImage shot = grid.grab().toImage();
    const QPoint origin = *grid.WatermarkOrigin(grid.WatermarkClientSize());
    // The offset (61, 70) lands inside the 122 by 108 picture, about its middle, measured from the
    // contents rect's top-left.
    const QPoint middle = grid.contentsRect().topLeft() + origin + QPoint(61, 70);
    const QColor base = grid.viewport()->palette().color(QPalette::Base);
    EXPECT_NE(shot.pixelColor(middle), base);
    // x = 60 lies left of the picture's origin for this size, so that point must show the plain
    // base color.
    EXPECT_EQ(shot.pixelColor(grid.contentsRect().topLeft() + QPoint(60, 200)), base) << "and nowhere else";
}

TEST_F(GridTest, RowsTextIsDrawnOverTheWatermarkNeverUnderIt)
{
    DeviceList devices;
    // Forty devices fill the grid well past its height, so rows with text lie beneath the
    // watermark's area.
    for (int n = 1; n <= 40; ++n)
        devices.push_back(MakeDevice(n));
    Add(devices);
    ReportCtrl& grid = view.Grid();
    view.resize(600, 400);
    view.show();
    ProcessEvents();
    const QPoint origin = *grid.WatermarkOrigin(grid.WatermarkClientSize());
    // The picture's rectangle is mapped into viewport coordinates, because the two shots below are
    // grabs of the viewport.
    const QRect mark(grid.viewport()->mapFrom(&grid, grid.contentsRect().topLeft() + origin), QSize(122, 108));
    // The same rows are grabbed with the watermark fully off (0) and fully on (255), and the two
    // shots are compared pixel by pixel.
    grid.SetWatermarkOpacity(0);
    const QImage bare = grid.viewport()->grab().toImage();
    grid.SetWatermarkOpacity(255);
    const QImage marked = grid.viewport()->grab().toImage();
    // The text's darkest pixels where the picture lies stay dark: no part of the picture
    // is that dark.
    int text = 0;
    int kept = 0;
    for (int y = mark.top(); y <= mark.bottom(); ++y) {
        for (int x = mark.left(); x <= mark.right(); ++x) {
            // A pixel with lightness at most 40 in the bare shot counts as text. It is kept if the
            // marked shot has it at lightness 60 or below.
            if (bare.pixelColor(x, y).lightness() > 40)
                continue;
            ++text;
            kept += marked.pixelColor(x, y).lightness() <= 60 ? 1 : 0;
        }
    }
    ASSERT_GT(text, 50) << "rows with text lie under the picture";
    // More than nine in ten must stay dark: with 200 text pixels, kept must exceed 180.
    EXPECT_GT(kept, text * 9 / 10) << kept << " of " << text << " text pixels still show";
}

// The grid draws plain text cells from shaped text it keeps; they must look exactly as
// Qt's own delegate draws them: selected or not, cut short or not, after a resize.
TEST_F(GridTest, CellsLookAsQtDrawsThem)
{
    DeviceList devices;
    for (int n = 1; n <= 12; ++n) {
        // Odd-numbered devices get a model name too long for its column, forcing elided text.
        // Device 3 gets a non-ASCII host name.
        DeviceCommonInfo device = MakeDevice(n, n % 2 == 0 ? "TRN-B2120" : "A-model-name-far-too-long-for-its-column");
        device.HostName = n == 3 ? "\u00e9tage-2 cam\u00e9ra 3 \u2014 entr\u00e9e nord" : device.HostName;
        devices.push_back(device);
    }
    Add(devices);
    ReportCtrl& grid = view.Grid();
    view.resize(700, 360);
    view.show();
    // Rows 2 and 3 are selected so both selected and unselected cells are compared.
    UserSelects({2, 3});
    ProcessEvents();
    const auto shoot = [&] { return grid.viewport()->grab().toImage(); };
    QAbstractItemDelegate* ours = grid.itemDelegate();
    QStyledItemDelegate qts;
    // At width 120 some names fit and others are cut; at 60 more of them are cut.
    for (int width : {120, 60}) {
        SCOPED_TRACE(width);
        grid.header()->resizeSection(column::kModelName, width);
        ProcessEvents();
        const QImage drawn = shoot();
        // A second grab repaints from the shaped texts the grid kept from the first paint, not
        // from fresh layout.
        const QImage again = shoot();  // from the kept shaped texts
        // The stock delegate paints the reference, and the grid's own delegate is put back before
        // the next width. Its ownership stays with the test, since setItemDelegate does not take
        // it.
        grid.setItemDelegate(&qts);
        const QImage reference = shoot();
        grid.setItemDelegate(ours);
        // QImage equality compares every pixel, so any shift or color difference fails.
        EXPECT_TRUE(drawn == reference);
        EXPECT_TRUE(again == reference);
    }
}

TEST_F(GridTest, CommandsGoToTheHandlerWithTheSelectionInOrder)
{
    std::vector<std::pair<int, DeviceList>> calls;
    // The handler records each command id with the selection it received and reports the command
    // as handled.
    view.SetCommandHandler([&](int id, const DeviceList& selected, QWidget*) {
        calls.emplace_back(id, selected);
        return true;
    });
    Add({MakeDevice(1), MakeDevice(2)});
    // Row 1 (cam-2) is selected before row 0, so the handler gets cam-2 first.
    UserSelects({1, 0});
    EXPECT_TRUE(view.OnCommand(cmd::kRestart));
    // A frame command such as kStartDiscovery is not the grid's to pass on: OnCommand returns
    // false and the handler is not called.
    EXPECT_FALSE(view.OnCommand(cmd::kStartDiscovery)) << "the frame's commands pass the grid by";
    // A double-click on a row reaches the handler as kOpenWebPage, making the second recorded
    // call.
    emit view.Grid().RowDoubleClicked(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, cmd::kRestart);
    ASSERT_EQ(calls[0].second.size(), 2u);
    EXPECT_EQ(calls[0].second[0].HostName, "cam-2");
    EXPECT_EQ(calls[1].first, cmd::kOpenWebPage);
}

}  // namespace
}  // namespace orvane::test
