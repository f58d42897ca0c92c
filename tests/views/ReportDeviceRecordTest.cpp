/*
 * Checks ReportDeviceRecord, the grid row built from a DeviceCommonInfo: the text and tooltip of
 * each base column, what a refill changes, and the image and text of the status cell for each
 * DeviceStatus. It also checks the standalone status icon item, including an icon type with no
 * known status.
 */
#include "views/ReportDeviceRecord.h"

#include <gtest/gtest.h>

#include "TestDevices.h"

namespace orvane {
namespace {

TEST(ReportDeviceRecord, FillsTheNineCellsFromTheDevice)
{
    DeviceCommonInfo d = test::Device("0a:1b:2c:3d:4e:5f", "M-100");
    d.CustomerModelName = "OEM-7";
    d.HostName = "Lobby";
    d.Addresses = {"192.168.0.7", "10.0.0.7", "169.254.1.7"};
    d.FirmwareVersion = "v2.1";
    ReportDeviceRecord record(d, "<tip>");

    // The blank and status columns have no text. The MAC comes out in upper case although it went
    // in as lower case. Each of the three addresses has its own column.
    const char* expected[column::kBaseCount] = {
        "", "", "OEM-7", "Lobby", "0A:1B:2C:3D:4E:5F", "192.168.0.7", "10.0.0.7", "169.254.1.7", "v2.1"};
    for (int item = 0; item < column::kBaseCount; ++item) {
        EXPECT_EQ(record.Text(item), expected[item]) << "item " << item;
        // The tooltip passed in is expected only from the model-name column on, because the blank
        // column has none and the status column's tooltip is the status text.
        if (item >= column::kModelName) {
            EXPECT_EQ(record.Tooltip(item), "<tip>") << "item " << item;
        }
    }
    EXPECT_EQ(record.Tooltip(column::kBlank), "");
    EXPECT_EQ(record.Tooltip(column::kStatus), " Connected");
    // Column indices outside 0 to kCount-1 give empty text, in both directions.
    EXPECT_EQ(record.Text(-1), "");
    EXPECT_EQ(record.Text(column::kCount), "");

    // With the customer model name cleared, the model cell falls back to ModelName "M-100" while
    // Device() still holds the empty value, so the fallback lives only in the cell text.
    d.CustomerModelName.clear();
    record.FillFromDevice(d, "<new tip>");
    EXPECT_EQ(record.Text(column::kModelName), "M-100");
    EXPECT_EQ(record.Tooltip(column::kVersion), "<new tip>");
    EXPECT_EQ(record.Device().CustomerModelName, "");
}

TEST(ReportDeviceRecord, StatusCellShowsImageAndTextOfTheCheckStatus)
{
    struct Case {
        DeviceStatus status;
        int image;
        const char* text;
    };
    // The image indices do not follow the order of the cases: NeedLogin is 3 and ConnectionFailed
    // is 2. Every status text starts with a space.
    const Case cases[] = {
        {DeviceStatus::NotChecked, 0, " Not Checked"},
        {DeviceStatus::Connected, 1, " Connected"},
        {DeviceStatus::NeedLogin, 3, " Need Login"},
        {DeviceStatus::ConnectionFailed, 2, " Connection Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReportDeviceRecord record(test::Device("AA", "M", "TorModel", c.status), "");
        EXPECT_EQ(record.StatusImage(), c.image);
        EXPECT_EQ(record.StatusItem().IconType(), c.image);
        EXPECT_EQ(record.Tooltip(column::kStatus), c.text);
        EXPECT_EQ(record.StatusItem().StatusText(), c.text);
        // The cell reports no caption, so it shows the image alone.
        EXPECT_EQ(ReportDeviceRecordItemIcon::ReportedCaption(), "");
    }
}

TEST(ReportDeviceRecord, RefreshFollowsTheStatusAndIgnoresUnknownValues)
{
    DeviceCommonInfo d = test::Device("AA", "M", "TorModel", DeviceStatus::Connected);
    ReportDeviceRecord record(d, "");
    d.CheckStatus = DeviceStatus::NotChecked;
    record.FillFromDevice(d, "");
    EXPECT_EQ(record.StatusImage(), 0);
    EXPECT_EQ(record.Tooltip(column::kStatus), " Not Checked");

    d.CheckStatus = DeviceStatus::NeedLogin;
    record.FillFromDevice(d, "");
    // Seven is none of the four listed statuses, so this refill leaves the image and text from the
    // NeedLogin fill before it.
    d.CheckStatus = static_cast<DeviceStatus>(7);
    record.FillFromDevice(d, "");
    EXPECT_EQ(record.StatusImage(), 3);  // left as it was
    EXPECT_EQ(record.Tooltip(column::kStatus), " Need Login");
}

TEST(ReportDeviceRecordItemIcon, OutOfRangeIconTypeHasNoText)
{
    // A new icon starts at type 0, which shows the Not Checked text.
    ReportDeviceRecordItemIcon icon;
    EXPECT_EQ(icon.IconType(), 0);
    EXPECT_EQ(icon.Tooltip(), " Not Checked");
    // Type 9 has no text, but ImageIndex still returns 9 unchanged.
    icon.SetIconType(9);
    EXPECT_EQ(icon.Tooltip(), "");
    EXPECT_EQ(icon.ImageIndex(), 9);
}

}  // namespace
}  // namespace orvane
