/*
 * Checks the XML group export: BuildGroupExport turns groups of a DeviceTreeModel into text,
 * compared with a golden file and with literal strings, and ExportGroups writes that text to disk.
 * The fixture adds two devices to the tree, drops both into a group whose name needs escaping, and
 * adds a second group with an empty name. File tests run in a ScratchFolder, which is unique to
 * the process and the test. They check that an old file is wholly replaced, that failures are
 * reported, and that no temporary file stays behind.
 */
#include "views/GroupExport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "TestDevices.h"
#include "views/DeviceTreeModel.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Every export, even an empty one, starts with these two strings.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

// A binary read keeps line endings as written, so comparisons are byte for byte. A missing file
// gives empty text.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder per test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // The process id and the test name keep concurrent runs and tests apart. remove_all clears
        // anything a crashed earlier run left there.
        path_ = fs::temp_directory_path() / ("orvane-export-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // Counts the folder's top-level entries, to show that no temporary file remains beside the
    // export.
    std::size_t EntryCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(path_), fs::directory_iterator()));
    }

private:
    fs::path path_;
};

// Two groups with devices that exercise every field of the file.
class GroupExportTest : public ::testing::Test {
protected:
    GroupExportTest()
    {
        DeviceCommonInfo full;
        full.SetMAC("0a:1b:2c:3d:4e:5f");
        full.ModelName = "VX-200 \"Pro\"";
        full.CustomerModelName = "OEM-200";
        full.HostName = "Caméra <Hall> & Co";
        full.Addresses = {"192.168.0.20", "10.1.1.20", "169.254.7.20"};
        // The active address index points at the wireless address, not the first one, so the file
        // must carry that index.
        full.ActiveIPIndex = DeviceCommonInfo::WirelessIP;  // answers on another address than announced
        full.FirmwareVersion = "2.4.1";
        full.HTTPSupport = 3;
        full.HTTPPort = 80;
        full.HTTPSPort = 443;
        full.ONVIFSupport = 1;
        // The "&" in the URI must be escaped in the file.
        full.ONVIFServiceURI = "http://192.168.0.20:8080/onvif/device_service?a=1&b=2";

        // This device has no MAC, so the export must cope with an empty one.
        DeviceCommonInfo bare;  // no MAC, nothing known yet
        bare.ModelName = "Unknown ONVIF Device";
        bare.CustomerModelName = "Unknown ONVIF Device";
        bare.Addresses[DeviceCommonInfo::IP] = "10.0.0.9";
        bare.ActiveIPIndex = DeviceCommonInfo::IP;
        bare.ONVIFSupport = 1;
        bare.ONVIFServiceURI = "http://10.0.0.9/onvif/device_service";

        const DeviceList devices{full, bare};
        // The devices are added to the tree before they are dropped into the group.
        tree_.OnDevicesAdded(&devices);
        first_ = tree_.AddGroup();
        tree_.RenameGroup(first_, "Lobby & <Stairs> \"A\"");
        tree_.DropDevices({full, bare}, first_);
        second_ = tree_.AddGroup();
        // An empty name is kept and exported as Name="", while a group left unnamed reads "New
        // Group".
        tree_.RenameGroup(second_, "");
    }

    DeviceTreeModel tree_;
    const DeviceTreeNode* first_ = nullptr;
    const DeviceTreeNode* second_ = nullptr;
};

TEST_F(GroupExportTest, AllGroupsMatchTheGoldenFile)
{
    const std::string golden = ReadFile(fs::path(ORVANE_SOURCE_DIR) / "tests/views/golden/groups_export.xml");
    // Guards against a missing golden file, since ReadFile returns empty text for it.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(BuildGroupExport(tree_, tree_.GroupRoot()), golden);
}

TEST_F(GroupExportTest, OneGroupOnlyOrNothing)
{
    const std::string all = BuildGroupExport(tree_, tree_.GroupRoot());
    EXPECT_EQ(BuildGroupExport(tree_, second_),
              kBom + kDeclaration + "\n<Groups>\n  <Group Name=\"\">\n  </Group>\n</Groups>\n");
    const std::string first = BuildGroupExport(tree_, first_);
    const std::string end = "</Groups>\n";
    // The first group alone, with the empty second group inserted before the closing tag, gives
    // the full export. A group's export is exactly its slice of the whole.
    EXPECT_EQ(first.substr(0, first.size() - end.size()) + "  <Group Name=\"\">\n  </Group>\n" + end, all);
    // Nodes that are not groups, such as the all-devices node, the ONVIF node or a device inside a
    // group, give an empty Groups element.
    for (const DeviceTreeNode* other : {tree_.AllDevicesNode(), tree_.OnvifNode(), first_->Child(0)}) {
        EXPECT_EQ(BuildGroupExport(tree_, other), kBom + kDeclaration + "\n<Groups>\n</Groups>\n");
    }
}

TEST(GroupExport, TextsXmlCannotHoldBecomeQuestionMarks)
{
    // A device names itself; whatever it sends, the file must stay readable.
    DeviceTreeModel tree;
    // The device sends control bytes and bytes that are not valid UTF-8 in its model and host
    // name.
    DeviceCommonInfo device = test::Device("00:11:22:33:44:55", "VX\x07");
    device.HostName = "evil\x0c\xFE\xFF";
    const DeviceList devices{device};
    tree.OnDevicesAdded(&devices);
    const DeviceTreeNode* group = tree.AddGroup();
    tree.RenameGroup(group, "Group\x02\xFF");
    tree.DropDevices(devices, group);
    const std::string file = BuildGroupExport(tree, tree.GroupRoot());
    pugi::xml_document document;
    // load_string succeeds only on well-formed XML, so this proves that the bad bytes did not
    // break the file.
    ASSERT_TRUE(document.load_string(file.c_str())) << file;
    // Each unusable byte becomes one "?": two bytes after "Group", three after "evil".
    EXPECT_STREQ(document.select_node("/Groups/Group").node().attribute("Name").value(), "Group??");
    EXPECT_STREQ(document.select_node("//HostName").node().child_value(), "evil???");
}

TEST(GroupExport, OneEmptyNewGroup)
{
    DeviceTreeModel tree;
    tree.AddGroup();
    EXPECT_EQ(
        BuildGroupExport(tree, tree.GroupRoot()),
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Groups>\n  <Group Name=\"New Group\">\n  </Group>\n"
        "</Groups>\n");
}

TEST_F(GroupExportTest, WritesTheFileAndReplacesAnOldOne)
{
    ScratchFolder folder;
    const fs::path path = folder.path() / "Default.xml";
    {
        // The old content is longer than nothing; if the new file were written over it without
        // truncation, its tail would survive and the comparison would fail.
        std::ofstream(path) << "an older, longer export that must go away completely";
    }
    const ExportResult result = ExportGroups(tree_, tree_.GroupRoot(), path);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadFile(path), BuildGroupExport(tree_, tree_.GroupRoot()));
    EXPECT_EQ(folder.EntryCount(), 1u);  // no temporary file left beside it

    // A null node counts as success and creates no file.
    EXPECT_TRUE(ExportGroups(tree_, nullptr, folder.path() / "none.xml").ok);
    EXPECT_FALSE(fs::exists(folder.path() / "none.xml"));
}

TEST_F(GroupExportTest, FailuresAreReportedAndLeaveNothingBehind)
{
    ScratchFolder folder;
    // The folder does not exist: nothing can be created.
    const ExportResult missing = ExportGroups(tree_, tree_.GroupRoot(), folder.path() / "no such folder" / "x.xml");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("x.xml"), std::string::npos);

    // The name is taken by a folder: the file is written but cannot take its place.
    const fs::path taken = folder.path() / "taken.xml";
    // A folder with content stands where the file should go, so it cannot be replaced, and it must
    // survive unharmed.
    fs::create_directory(taken);
    fs::create_directory(taken / "keep");
    const ExportResult blocked = ExportGroups(tree_, tree_.GroupRoot(), taken);
    EXPECT_FALSE(blocked.ok);
    EXPECT_FALSE(blocked.error.empty());
    EXPECT_TRUE(fs::is_directory(taken / "keep"));
    // Only the "taken.xml" folder remains; the temporary file written beside it was removed.
    EXPECT_EQ(folder.EntryCount(), 1u);  // the temporary file is gone again
}

}  // namespace
}  // namespace orvane
