// What the grid does for an installer at work: sorting addresses, MACs and
// versions by value, the search box over every searchable field, the counts the
// status bar shows, address conflicts, the status reasons, copying rows, and the
// saved work and group files read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TestDevices.h"
#include "views/DeviceListModel.h"
#include "views/DeviceTreeModel.h"
#include "views/GridCopy.h"
#include "views/GroupExport.h"
#include "views/MemoryReportGrid.h"
#include "views/SavedWork.h"
#include "views/SortKeys.h"
#include "views/StatusReason.h"
#include "views/StatusSummary.h"

namespace orvane {
namespace {

using Strings = std::vector<std::string>;

// Every text sorted by its key, as the grid compares them.
Strings SortedBy(Strings texts, std::string (*key)(std::string_view))
{
    // stable_sort keeps texts whose keys tie in the order given, so the expected lists below are
    // fixed wherever two texts share a key.
    std::stable_sort(texts.begin(), texts.end(),
                     [key](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return texts;
}

TEST(SortKeys, OrderValuesNotTexts)
{
    EXPECT_EQ(
        SortedBy({"10.0.0.19", "10.0.0.2", "9.255.255.255", "", "10.0.1.1", "bogus", "192.168.0.100"}, &AddressSortKey),
        (Strings{"9.255.255.255", "10.0.0.2", "10.0.0.19", "10.0.1.1", "192.168.0.100", "", "bogus"}));
    // Case and separator do not count, only the six byte values: the "-" form ending in 09 sorts
    // before the ":" forms ending in 10 and 01:00.
    EXPECT_EQ(SortedBy({"02:a7:f1:00:00:10", "02-A7-F1-00-00-09", "02:A7:F1:00:01:00", "00:00:00:00:00:FF"},
                       &HardwareAddressSortKey),
              (Strings{"00:00:00:00:00:FF", "02-A7-F1-00-00-09", "02:a7:f1:00:00:10", "02:A7:F1:00:01:00"}));
    // Digit runs compare as numbers, so 3.4.2 < 3.4.19 < 3.10.1 < 10.0, and v9 < v10. "3.4.02a"
    // follows "3.4.2" because 02 equals 2 and the trailing letter decides. The "v" texts follow
    // every text that starts with a digit.
    EXPECT_EQ(SortedBy({"3.4.19", "3.4.2", "10.0", "3.10.1", "v9", "v10", "3.4.02a"}, &NaturalSortKey),
              (Strings{"3.4.2", "3.4.02a", "3.4.19", "3.10.1", "10.0", "v9", "v10"}));
    EXPECT_LT(NumberSortKey(-1), NumberSortKey(0)) << "unknown first";
    EXPECT_LT(NumberSortKey(80), NumberSortKey(443));
    // 8080 < 18080 holds only as numbers; as text "18080" would come first.
    EXPECT_LT(NumberSortKey(8080), NumberSortKey(18080));
}

// Builds a device whose MAC ends in n, padded to two digits below 10: n=1 gives
// "02:A7:F1:00:00:01", n=300 gives "...:00:300". Its host name is "cam-n". The same n always
// yields the same MAC, so a later At(n, ...) stands for the same device.
DeviceCommonInfo At(int n, const std::string& ip, const std::string& version = "1.0")
{
    DeviceCommonInfo d = test::Device("02:A7:F1:00:00:" + std::string(n < 10 ? "0" : "") + std::to_string(n));
    d.HostName = "cam-" + std::to_string(n);
    d.Addresses[DeviceCommonInfo::IP] = ip;
    d.FirmwareVersion = version;
    return d;
}

// Drives a DeviceListModel that fills an in-memory grid, so each test reads back what an installer
// would see row by row.
class GridWorkTest : public ::testing::Test {
protected:
    // Reads one column top to bottom over the shown rows. Group rows have no record and yield
    // "[group]".
    Strings Column(int column) const
    {
        Strings texts;
        for (int row = 0; row < grid_.RowCount(); ++row) {
            const ReportDeviceRecord* record = grid_.RecordOfRow(row);
            texts.push_back(record != nullptr ? record->Text(column) : "[group]");
        }
        return texts;
    }
    // A fatal ASSERT inside a helper returns only from the helper, not from the test; the model
    // reports success with 0.
    void Add(const DeviceList& devices) { ASSERT_EQ(model_.OnDevicesAdded(&devices), 0); }
    void Update(const DeviceList& devices) { ASSERT_EQ(model_.OnDevicesUpdated(&devices), 0); }
    const ReportDeviceRecord* RecordOf(const DeviceCommonInfo& device) const { return model_.FindRecord(device); }

    MemoryReportGrid grid_;
    // Declared after grid_, so grid_ is built first and is already alive when the model takes it.
    DeviceListModel model_{grid_, nullptr};
};

TEST_F(GridWorkTest, AddressSortIsNumericAndSurvivesRefillsAndUpdates)
{
    // The sort column is set before any device arrives, so the first Add already places rows by
    // address.
    grid_.SetSortColumn(column::kIP);
    Add({At(1, "10.0.0.19", "3.4.19"), At(2, "10.0.0.2", "3.4.2"), At(3, "10.0.0.100", "3.10.0")});
    EXPECT_EQ(Column(column::kIP), (Strings{"10.0.0.2", "10.0.0.19", "10.0.0.100"}));

    // A tree-node click refills the grid: the order stays.
    model_.ReloadDevices({At(3, "10.0.0.100"), At(1, "10.0.0.19"), At(2, "10.0.0.2"), At(4, "10.0.0.3")});
    EXPECT_EQ(Column(column::kIP), (Strings{"10.0.0.2", "10.0.0.3", "10.0.0.19", "10.0.0.100"}));
    // A device given a new address moves to its place.
    Update({At(1, "10.0.0.1")});
    // At(1, ...) has the same MAC as before, so this updates the existing record rather than
    // adding one, and the row moves from third to first.
    EXPECT_EQ(Column(column::kIP), (Strings{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.100"}));

    // Populate re-sorts the rows already there under the new descending version sort before the
    // reload refills them.
    grid_.SetSortColumn(column::kVersion, false);
    grid_.Populate();
    model_.ReloadDevices({At(1, "10.0.0.1", "3.4.19"), At(2, "10.0.0.2", "3.4.2"), At(3, "10.0.0.3", "3.10.0")});
    // Descending and natural: 3.10.0 is the highest because 10 > 4.
    EXPECT_EQ(Column(column::kVersion), (Strings{"3.10.0", "3.4.19", "3.4.2"}));
}

TEST_F(GridWorkTest, ManyRowsAtOnceAreSortedLikeOneByOne)
{
    grid_.SetSortColumn(column::kIP);
    DeviceList devices;
    for (int n = 300; n > 0; --n)
        devices.push_back(At(n, "10.0." + std::to_string(n / 256) + "." + std::to_string(n % 256)));
    Add(devices);                 // one batch: sorted at once
    Add({At(400, "10.0.0.77")});  // one more: placed by search
    const Strings ips = Column(column::kIP);
    ASSERT_EQ(ips.size(), 301u);
    EXPECT_TRUE(std::is_sorted(ips.begin(), ips.end(), [](const std::string& a, const std::string& b) {
        return AddressSortKey(a) < AddressSortKey(b);
    }));
    EXPECT_EQ(ips[76], "10.0.0.77");
    EXPECT_EQ(ips[77], "10.0.0.77");
}

// 1,000 devices, each field searchable: the box narrows the grid to the devices
// that hold the text, and widening or clearing it brings the others back.
TEST_F(GridWorkTest, SearchBoxNarrowsByEveryField)
{
    // 1,000 devices, each with its own MAC, address, host name and serial. Models alternate by
    // parity, so a model search matches exactly half.
    DeviceList devices;
    for (int n = 0; n < 1000; ++n) {
        char mac[32];
        // n=266 gives "02:A7:F1:00:01:0A", the MAC the cases below search for in lower case and
        // without separators.
        std::snprintf(mac, sizeof mac, "02:A7:F1:00:%02X:%02X", n / 256, n % 256);
        DeviceCommonInfo d = test::Device(mac);
        d.Addresses[DeviceCommonInfo::IP] = "10.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
        d.HostName = "Lobby-" + std::to_string(n);
        d.ModelName = n % 2 == 0 ? "VKC-1300" : "TRN-B2120";
        // Only device 500 has a customer model unlike its model, so "oem-spec" can match by that
        // field alone.
        d.CustomerModelName = n == 500 ? "OEM-Special" : d.ModelName;
        d.Details.SerialNumber = "SN" + std::to_string(100000 + n);
        devices.push_back(d);
    }
    Add(devices);
    // firstHost is null when rows is not 1; it is then not checked.
    const struct {
        const char* text;
        std::size_t rows;
        const char* firstHost;  // the one row's host when rows is 1
    } cases[] = {
        {"10.1.3.250", 1, "Lobby-999"},         // wired address
        {"02:a7:f1:00:01:0a", 1, "Lobby-266"},  // MAC, any case
        {"02a7f100010a", 1, "Lobby-266"},       // MAC without separators
        {"lobby-999", 1, "Lobby-999"},          // name
        {"trn-b21", 500, nullptr},              // model
        {"oem-spec", 1, "Lobby-500"},           // customer model
        {"SN100042", 1, "Lobby-42"},            // serial number
        {"  Lobby-99  ", 11, nullptr},          // blanks around ignored: 99, 990 to 999
        {"no such thing", 0, nullptr},
    };
    // Each case replaces the previous search text rather than adding to it. Counts().shown follows
    // the rows, while the device count stays at 1,000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        model_.SetSearchText(c.text);
        ASSERT_EQ(static_cast<std::size_t>(grid_.RowCount()), c.rows);
        EXPECT_EQ(model_.Counts().shown, c.rows);
        EXPECT_EQ(model_.Counts().devices, 1000u) << "the search hides rows, the devices stay";
        if (c.firstHost != nullptr) {
            EXPECT_EQ(grid_.RecordOfRow(0)->Device().HostName, c.firstHost);
        }
    }

    // Typing on narrows what is shown; deleting widens again.
    model_.SetSearchText("Lobby-9");
    // "Lobby-9" matches 9, 90 to 99 and 900 to 999: 1 + 10 + 100 = 111 rows.
    EXPECT_EQ(grid_.RowCount(), 111);
    // Narrowing to "Lobby-99" leaves 99 and 990 to 999: 11 rows.
    model_.SetSearchText("Lobby-99");
    EXPECT_EQ(grid_.RowCount(), 11);
    model_.SetSearchText("Lobby-9");
    EXPECT_EQ(grid_.RowCount(), 111);
    // An empty search text shows every device again.
    model_.SetSearchText("");
    EXPECT_EQ(grid_.RowCount(), 1000);

    // Devices arriving or changing while a search is in force follow it.
    model_.SetSearchText("lobby-5");
    // With "lobby-5", the rows are 5, 50 to 59 and 500 to 599: 111 of them.
    const int before = grid_.RowCount();
    DeviceCommonInfo renamed = devices[7];
    renamed.HostName = "Lobby-5-renamed";
    Update({renamed});
    // Device 7 now matches through its new name, so its row appears without a new search.
    EXPECT_EQ(grid_.RowCount(), before + 1);
    DeviceCommonInfo other = devices[5];
    other.HostName = "Stairs";
    Update({other});
    // Device 5 no longer matches and leaves the rows, back to the first count.
    EXPECT_EQ(grid_.RowCount(), before);
    DeviceCommonInfo fresh = test::Device("02:A7:F1:AA:BB:CC");
    fresh.HostName = "Stairs";
    Add({fresh});
    // The new device does not match the search, so it is added hidden.
    EXPECT_EQ(grid_.RowCount(), before);
    EXPECT_NE(model_.FindRecord(fresh), nullptr) << "the hidden device still has its record";
    model_.SetSearchText("stairs");
    // "stairs" matches device 5 and the new device, in any case.
    EXPECT_EQ(grid_.RowCount(), 2);
}

TEST_F(GridWorkTest, CountsFollowStatusesAndRemovals)
{
    // a and b keep the status test::Device gives them, which the counts below show as Connected.
    DeviceCommonInfo a = At(1, "10.0.0.1");
    DeviceCommonInfo b = At(2, "10.0.0.2");
    DeviceCommonInfo c = At(3, "10.0.0.3");
    c.CheckStatus = DeviceStatus::NotChecked;
    Add({a, b, c});
    GridCounts counts = model_.Counts();
    EXPECT_EQ(counts.devices, 3u);
    // byStatus is indexed by status image, one count per status.
    EXPECT_EQ(counts.byStatus[status_image::kConnected], 2u);
    EXPECT_EQ(counts.byStatus[status_image::kNotChecked], 1u);

    b.CheckStatus = DeviceStatus::NeedLogin;
    // Removing a and moving b to Need Login leaves no device Connected. The zero still has its own
    // entry.
    Update({b});
    const DeviceList removed{a};
    model_.OnDevicesRemoved(&removed);
    counts = model_.Counts();
    EXPECT_EQ(counts.devices, 2u);
    EXPECT_EQ(counts.byStatus[status_image::kConnected], 0u);
    EXPECT_EQ(counts.byStatus[status_image::kNeedLogin], 1u);
    // Every status is listed in a fixed order, zeros included, joined by a middle dot.
    EXPECT_EQ(GridCountsText(counts),
              "Connected 0 \u00B7 Need Login 1 \u00B7 Connection Failed 0 \u00B7 Not Checked 1");
    model_.SetSearchText("cam-3");
    // Once the search hides rows, "showing x of y" is appended: 1 shown of the 2 devices.
    EXPECT_EQ(GridCountsText(model_.Counts()),
              "Connected 0 \u00B7 Need Login 1 \u00B7 Connection Failed 0 \u00B7 Not Checked 1 \u00B7 showing 1 of 2");
}

TEST(StatusSummary, SearchStateTexts)
{
    // Nothing searched yet reads "Ready". A running search with no result reads "Searching…" with
    // no count.
    EXPECT_EQ(SearchStateText(false, false, 0), "Ready");
    EXPECT_EQ(SearchStateText(true, true, 0), "Searching\u2026");
    // A count of 1 takes the singular "device"; 12, with the search finished, takes the plural and
    // drops "Searching…".
    EXPECT_EQ(SearchStateText(true, true, 1), "Searching\u2026 1 device found");
    EXPECT_EQ(SearchStateText(true, false, 12), "12 devices found");
}

// Only a finished search that found nothing, on a system whose firewall may drop the
// replies, points at the firewall.
TEST(StatusSummary, NothingFoundNamesTheFirewallOnlyWhenItMayBeTheReason)
{
    struct Case {
        bool everSearched, searching;
        std::size_t found;
        bool firewall, hinted;
    };
    // Only the first case, a finished search that found 0 with the firewall flag set, gets the
    // hint. Each other case flips one of those conditions.
    const Case cases[] = {
        {true, false, 0, true, true},   {true, false, 0, false, false}, {true, true, 0, true, false},
        {false, false, 0, true, false}, {true, false, 3, true, false},
    };
    for (const Case& c : cases) {
        const std::string hint = NothingFoundHint(c.everSearched, c.searching, c.found, c.firewall);
        EXPECT_EQ(hint.find("firewall") != std::string::npos, c.hinted)
            << c.everSearched << c.searching << c.found << c.firewall;
        // The hint is either the firewall text or empty; there is no other text.
        EXPECT_EQ(hint.empty(), !c.hinted);
    }
}

// Two devices that answer on one address (two cameras fresh from the box at the
// factory address): both are marked, each naming the other, and the status bar
// counts the address once. The mark goes when one of them moves.
TEST_F(GridWorkTest, TwoDevicesOnOneAddressAreMarkedAsAConflict)
{
    DeviceCommonInfo first = At(1, "192.168.1.100");
    DeviceCommonInfo second = At(2, "192.168.1.100");
    DeviceCommonInfo third = At(3, "192.168.1.101");
    Add({first, second, third});
    // Records are found by device, so each check here reads the model's current record, not a
    // copy.
    const ReportDeviceRecord* one = RecordOf(first);
    const ReportDeviceRecord* two = RecordOf(second);
    ASSERT_TRUE(one->HasConflict());
    ASSERT_TRUE(two->HasConflict());
    EXPECT_FALSE(RecordOf(third)->HasConflict());
    // The blank column's tip names the other device by its MAC and host name, so each of the pair
    // points at its partner.
    EXPECT_EQ(one->Tooltip(column::kBlank),
              "Address conflict: 192.168.1.100 is also answered by 02:A7:F1:00:00:02 (cam-2)");
    EXPECT_EQ(two->Tooltip(column::kBlank),
              "Address conflict: 192.168.1.100 is also answered by 02:A7:F1:00:00:01 (cam-1)");
    // Two devices on one address count as one conflicting address and two conflicting devices.
    EXPECT_EQ(model_.Counts().conflictAddresses, 1u);
    EXPECT_EQ(model_.Counts().conflictDevices, 2u);
    EXPECT_EQ(ConflictsText(model_.Counts()), "1 address conflict");

    // The same device reported twice is no conflict with itself.
    Update({first});
    // Re-reporting the same MAC at the same address leaves the count at 2. A device is never in
    // conflict with itself.
    EXPECT_EQ(model_.Counts().conflictDevices, 2u);

    // Moving one device of the pair away clears the mark on both and sets both counts to 0.
    second.Addresses[DeviceCommonInfo::IP] = "192.168.1.102";
    Update({second});
    EXPECT_FALSE(RecordOf(first)->HasConflict());
    EXPECT_FALSE(RecordOf(second)->HasConflict());
    EXPECT_EQ(model_.Counts().conflictAddresses, 0u);
    EXPECT_EQ(model_.Counts().conflictDevices, 0u);

    third.Addresses[DeviceCommonInfo::IP] = "192.168.1.102";
    // third moving onto second's new address makes a fresh conflict.
    Update({third});
    EXPECT_TRUE(RecordOf(second)->HasConflict());
    const DeviceList gone{third};
    // Removing one of a pair clears the other's mark, just as moving it away does.
    model_.OnDevicesRemoved(&gone);
    EXPECT_FALSE(RecordOf(second)->HasConflict());
    EXPECT_EQ(model_.Counts().conflictAddresses, 0u);
}

TEST(StatusReason, TooltipsSayWhy)
{
    DeviceCommonInfo device = test::Device("02:A7:F1:00:00:01", "VKC-1300", "VekModel", DeviceStatus::NeedLogin);
    // The fields are the request, the answer, the user name and the time of the last answer. A
    // time of 0 reads as "none yet" in the tip.
    device.Reason = {"HTTP POST /system/network.php at 10.0.0.1:80", "login refused (HTTP 401)", "admin", 0};
    struct Case {
        const char* name;
        DeviceStatus status;
        CheckReason reason;
        Strings lines;  // after the status text
    };
    const Case cases[] = {
        {"refused login",
         DeviceStatus::NeedLogin,
         {"HTTP POST /system/network.php at 10.0.0.1:80", "login refused (HTTP 401)", "admin", 1},
         {"Asked: HTTP POST /system/network.php at 10.0.0.1:80", "Answer: login refused (HTTP 401)", "User name: admin",
          "Last answer: " + FormatLocalTime(1)}},
        {"time-out",
         DeviceStatus::ConnectionFailed,
         {"HTTP POST /system/network.php at 10.0.0.1:80", "timed out", "admin", 0},
         {"Asked: HTTP POST /system/network.php at 10.0.0.1:80", "Answer: timed out", "User name: admin",
          "Last answer: none yet"}},
        {"TLS failure",
         DeviceStatus::ConnectionFailed,
         {"HTTPS POST /system/network.php at 10.0.0.1:443", "TLS failure (handshake or certificate)", "admin",
          1700000000},
         {"Asked: HTTPS POST /system/network.php at 10.0.0.1:443", "Answer: TLS failure (handshake or certificate)",
          "User name: admin", "Last answer: " + FormatLocalTime(1700000000)}},
        {"HTTP status",
         DeviceStatus::ConnectionFailed,
         {"HTTP GET /admin/network.html at 10.0.0.1:80", "HTTP 500", "admin", 1700000000},
         {"Asked: HTTP GET /admin/network.html at 10.0.0.1:80", "Answer: HTTP 500", "User name: admin",
          "Last answer: " + FormatLocalTime(1700000000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.CheckStatus = c.status;
        device.Reason = c.reason;
        ReportDeviceRecord record(device, "");
        // The expected tip is the status text followed by one line per reason field, each after a
        // newline.
        std::string expected(StatusText(c.status));
        for (const std::string& line : c.lines)
            expected += "\n" + line;
        EXPECT_EQ(record.Tooltip(column::kStatus), expected);
    }

    // A model the list does not know is never checked; the tip says so.
    DeviceCommonInfo unknown = test::Device("02:A7:F1:00:00:02", "XYZ-9", "", DeviceStatus::NotChecked);
    // The status text for Not Checked begins with a space. For a model the list does not know, the
    // tip adds a line that names the model.
    EXPECT_EQ(ReportDeviceRecord(unknown, "").Tooltip(column::kStatus),
              " Not Checked\nThe model list does not know the model \"XYZ-9\", so this device is not checked.");
    // A known device not checked yet: the status text alone.
    DeviceCommonInfo waiting = test::Device("02:A7:F1:00:00:03", "VKC-1300", "VekModel", DeviceStatus::NotChecked);
    EXPECT_EQ(ReportDeviceRecord(waiting, "").Tooltip(column::kStatus), " Not Checked");
    // A time of 0 formats as empty text.
    EXPECT_EQ(FormatLocalTime(0), "");
}

TEST(ReportDeviceRecord, OptionalColumnsAreBlankUntilKnown)
{
    DeviceCommonInfo d = test::Device("02:A7:F1:00:00:01");
    // The HTTP port is set but HTTPSupport is 0, and the port column still stays blank: support
    // decides whether the port is shown.
    d.HTTPSupport = 0;
    d.HTTPPort = 80;
    ReportDeviceRecord blank(d, "");
    // Every column from kBaseCount up to kCount is optional and blank until its value is known.
    for (int column = column::kBaseCount; column < column::kCount; ++column) {
        EXPECT_EQ(blank.Text(column), "") << column;
    }
    d.HTTPSupport = 3;
    d.HTTPSPort = 443;
    d.ONVIFSupport = 1;
    // Details holds the mask, gateway, DHCP flag, serial and last-seen time. A DHCP flag of 0
    // shows as "Off".
    d.Details = {"255.255.255.0", "10.0.0.254", 0, "SN-1", 1700000000};
    ReportDeviceRecord full(d, "");
    EXPECT_EQ(full.Text(column::kSubnetMask), "255.255.255.0");
    EXPECT_EQ(full.Text(column::kGateway), "10.0.0.254");
    EXPECT_EQ(full.Text(column::kDHCP), "Off");
    EXPECT_EQ(full.Text(column::kHTTPPort), "80");
    EXPECT_EQ(full.Text(column::kHTTPSPort), "443");
    EXPECT_EQ(full.Text(column::kONVIF), "Yes");
    EXPECT_EQ(full.Text(column::kSerial), "SN-1");
    EXPECT_EQ(full.Text(column::kLastSeen), FormatLocalTime(1700000000));
}

TEST(GridCopy, AddressesMacsOrRows)
{
    DeviceCommonInfo a = At(1, "10.0.0.1", "3.4");
    DeviceCommonInfo b = At(2, "10.0.0.2", "3.5");
    b.CheckStatus = DeviceStatus::NeedLogin;
    ReportDeviceRecord ra(a, "");
    ReportDeviceRecord rb(b, "");
    EXPECT_EQ(CopyText({&ra}, CopyWhat::Address, {}), "10.0.0.1");
    EXPECT_EQ(CopyText({&ra, &rb}, CopyWhat::MAC, {}), "02:A7:F1:00:00:01\n02:A7:F1:00:00:02");
    // Rows come out in the order the records are passed, rb first. Fields are joined by tabs and
    // rows by newlines. kBlank adds no field: five columns give four fields.
    EXPECT_EQ(CopyText({&rb, &ra}, CopyWhat::Row,
                       {column::kBlank, column::kStatus, column::kName, column::kIP, column::kVersion}),
              "Need Login\tcam-2\t10.0.0.2\t3.5\nConnected\tcam-1\t10.0.0.1\t3.4");
    // No records give empty text, not a lone newline.
    EXPECT_EQ(CopyText({}, CopyWhat::Row, {column::kIP}), "");
}

TEST(SavedWork, RoundTripsAndRefusesOtherFiles)
{
    SavedWork work;
    DeviceCommonInfo device = test::Device("02:A7:F1:00:00:01");
    // "&" and quotes, and "<>" in the group name below, must be escaped on write and come back
    // intact.
    device.HostName = "Lobby & \"Stairs\"";
    // The second group has an empty name and no devices, and must still come back as a group.
    work.groups = {{"Site <A>", {device}}, {"", {}}};
    work.searchKind = 2;
    work.startKind = 0;
    work.ipFilterEnabled = true;
    work.ipFrom = "10.0.0.1";
    work.ipTo = "10.0.0.200";
    work.sortColumn = column::kVersion;
    work.sortAscending = false;
    work.columns = {{column::kName, 200, true}, {column::kSerial, 90, true}, {column::kWirelessIP, 120, false}};
    // The text written is read straight back, with no file in between.
    const std::optional<SavedWork> read = ReadSavedWork(WriteSavedWork(work));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->searchKind, 2);
    EXPECT_EQ(read->startKind, 0);
    EXPECT_TRUE(read->ipFilterEnabled);
    EXPECT_EQ(read->ipFrom, "10.0.0.1");
    EXPECT_EQ(read->ipTo, "10.0.0.200");
    EXPECT_EQ(read->sortColumn, column::kVersion);
    EXPECT_FALSE(read->sortAscending);
    EXPECT_EQ(read->columns, work.columns);
    ASSERT_EQ(read->groups.size(), 2u);
    EXPECT_EQ(read->groups[0].name, "Site <A>");
    ASSERT_EQ(read->groups[0].devices.size(), 1u);
    // Matches(device, true) compares by hardware address, so the read device is the same device,
    // not merely an equal copy.
    EXPECT_TRUE(read->groups[0].devices[0].Matches(device, true)) << "devices come back by hardware address";
    EXPECT_EQ(read->groups[0].devices[0].HostName, "Lobby & \"Stairs\"");
    EXPECT_TRUE(read->groups[1].devices.empty());

    // Each bad input yields no result: an empty text, non-XML, a different root element, and a
    // truncated tag.
    for (const char* bad : {"", "not xml", "<Groups/>", "<Workspace"})
        EXPECT_FALSE(ReadSavedWork(bad)) << bad;
    // Values out of range fall back rather than reach the widgets.
    const std::optional<SavedWork> odd = ReadSavedWork(
        "<Workspace><Sort Column=\"99\"/><Column Index=\"40\" Width=\"10\"/><Column Index=\"2\" Width=\"-5\"/></Workspace>");
    // A sort column of 99 falls back to kIP. The column with index 40 and the column with width -5
    // are both dropped, leaving no columns.
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->sortColumn, column::kIP);
    EXPECT_TRUE(odd->columns.empty());
}

TEST(GroupImport, AnExportedFileComesBackAsItsGroups)
{
    DeviceTreeModel tree;
    DeviceCommonInfo maker = test::Device("02:A7:F1:00:00:01", "VKC-1300");
    // All three addresses must survive the file, not only the first.
    maker.Addresses = {"10.0.0.1", "10.9.0.1", "169.254.0.1"};
    maker.HTTPSupport = 3;
    maker.HTTPPort = 80;
    maker.HTTPSPort = 443;
    DeviceCommonInfo onvif = test::OnvifDevice("10.0.0.2");
    // The returned node is kept to check afterwards that re-importing into another tree leaves
    // this group untouched.
    const DeviceTreeNode* group = tree.AddGroupWith("Lobby", {maker, onvif});
    tree.AddGroupWith("Empty", {});
    // Exporting from GroupRoot covers both groups, including the empty one.
    const std::string file = BuildGroupExport(tree, tree.GroupRoot());

    const std::optional<std::vector<SavedGroup>> groups = ReadGroupExport(file);
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 2u);
    EXPECT_EQ((*groups)[0].name, "Lobby");
    ASSERT_EQ((*groups)[0].devices.size(), 2u);
    const DeviceCommonInfo& back = (*groups)[0].devices[0];
    EXPECT_EQ(back.MAC, "02:A7:F1:00:00:01");
    EXPECT_EQ(back.Addresses, maker.Addresses);
    EXPECT_EQ(back.HTTPSupport, 3u);
    EXPECT_EQ(back.HTTPSPort, 443);
    EXPECT_TRUE((*groups)[0].devices[1].Matches(onvif, true));
    EXPECT_EQ((*groups)[1].name, "Empty");

    // Imported into another tree, the groups hold the same devices.
    DeviceTreeModel other;
    for (const SavedGroup& saved : *groups)
        other.AddGroupWith(saved.name, saved.devices);
    // Groups read back and added to a new tree export byte for byte the same, so the import loses
    // nothing the export writes.
    EXPECT_EQ(BuildGroupExport(other, other.GroupRoot()), file);
    EXPECT_EQ(group->ChildCount(), 2u);

    // Empty text, non-XML, a saved-work root and a truncated group are each refused.
    for (const char* bad : {"", "garbage", "<Workspace/>", "<Groups><Group"})
        EXPECT_FALSE(ReadGroupExport(bad)) << bad;
}

}  // namespace
}  // namespace orvane
