/*
 * Tests DeviceTreeModel, a tree with three roots: All Devices, holding one node per model name
 * with the devices under it; ONVIF, with one entry per ONVIF device; and Group, with user-made
 * groups. The fixture passes a RecordingFrame, which records what the tree asks the frame to show
 * when a node is selected, and a MirrorListener that follows the tree's change notifications and
 * whose Check runs after every test. The tests trace labels and counts, images, order, the rules
 * for counting ONVIF devices, updates moving entries, filters, groups, selection, commands and
 * lookups, ending with a seeded random run checked against a plain walk of the tree.
 */
#include "views/DeviceTreeModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "TestDevices.h"
#include "TreeTestSupport.h"
#include "filters/DeviceIPFilter.h"

namespace orvane {
namespace {

using test::ChildTexts;
using Strings = std::vector<std::string>;

// Host name "cam-<mac>" becomes the entry's label; the camera type is what the model node's image
// follows (Dome 7, AIO 6, Server and NVR 8, PTZ 5).
DeviceCommonInfo Cam(const std::string& mac, const std::string& model, const std::string& camera = "Box")
{
    DeviceCommonInfo d = test::Device(mac, model);
    d.CameraType = camera;
    d.HostName = "cam-" + mac;
    return d;
}

class DeviceTreeModelTest : public ::testing::Test {
protected:
    // The listener is set in the constructor so it sees every change from the first add on.
    DeviceTreeModelTest() { tree_.SetListener(&mirror_); }
    void TearDown() override { mirror_.Check(); }

    // Each wrapper asserts the handler's 0 result for a non-null list.
    void Added(const DeviceList& devices) { ASSERT_EQ(tree_.OnDevicesAdded(&devices), 0); }
    void Updated(const DeviceList& devices) { ASSERT_EQ(tree_.OnDevicesUpdated(&devices), 0); }
    void Removed(const DeviceList& devices) { ASSERT_EQ(tree_.OnDevicesRemoved(&devices), 0); }
    const DeviceTreeNode* All() const { return tree_.AllDevicesNode(); }
    const DeviceTreeNode* Onvif() const { return tree_.OnvifNode(); }

    // Declaration order matters: tree_ is built with &frame_, and mirror_ with tree_.
    test::RecordingFrame frame_;
    DeviceTreeModel tree_{&frame_};
    test::MirrorListener mirror_{tree_};
};

TEST_F(DeviceTreeModelTest, StartsWithThreeRoots)
{
    ASSERT_EQ(tree_.Roots().size(), 3u);
    EXPECT_EQ(All()->Text(), "All Devices");
    EXPECT_EQ(All()->Image(), 2);
    // Only All Devices starts expanded, and nothing is selected.
    EXPECT_TRUE(All()->IsExpanded());
    EXPECT_EQ(Onvif()->Text(), "ONVIF");
    EXPECT_EQ(Onvif()->Image(), 3);
    EXPECT_EQ(tree_.GroupRoot()->Text(), "Group");
    EXPECT_EQ(tree_.GroupRoot()->Image(), 0);
    EXPECT_EQ(tree_.GroupRoot()->SelectedImage(), 1);
    EXPECT_EQ(tree_.Selected(), nullptr);
}

TEST_F(DeviceTreeModelTest, ModelNodesCountTheirDevicesAndStaySorted)
{
    Added({Cam("01", "CM-1", "Dome")});
    ASSERT_EQ(All()->ChildCount(), 1u);
    const DeviceTreeNode* cm1 = tree_.ModelNode("CM-1");
    ASSERT_NE(cm1, nullptr);
    // Model node labels are "name (count)"; All Devices counts every device below its model nodes.
    EXPECT_EQ(cm1->Text(), "CM-1 (1)");
    EXPECT_EQ(cm1->Image(), 7);
    EXPECT_EQ(cm1->SelectedImage(), 7);
    EXPECT_EQ(All()->Text(), "All Devices (1)");
    EXPECT_EQ(ChildTexts(cm1), (Strings{"cam-01"}));
    // A device entry's image also follows its camera type: 4 for this Dome.
    EXPECT_EQ(cm1->Child(0)->Image(), 4);

    Added({Cam("02", "CM-1", "Box")});
    EXPECT_EQ(cm1->Text(), "CM-1 (2)");
    EXPECT_EQ(cm1->Image(), 7);  // a model node keeps the image of the device that made it

    Added({Cam("03", "box-9", "AIO"), Cam("04", "AB", "Server"), Cam("05", "Zeta", "NVR"), Cam("06", "Q", "PTZ")});
    // Model nodes sort without regard to case, so "box-9" falls between "AB" and "CM-1".
    EXPECT_EQ(ChildTexts(All()), (Strings{"AB (1)", "box-9 (1)", "CM-1 (2)", "Q (1)", "Zeta (1)"}));
    EXPECT_EQ(tree_.ModelNode("box-9")->Image(), 6);
    EXPECT_EQ(tree_.ModelNode("AB")->Image(), 8);
    EXPECT_EQ(tree_.ModelNode("Zeta")->Image(), 8);
    EXPECT_EQ(tree_.ModelNode("Q")->Image(), 5);
    EXPECT_EQ(All()->Text(), "All Devices (6)");
    // ModelNames uses a plain byte compare instead, so upper-case names come first and "box-9"
    // last.
    EXPECT_EQ(tree_.ModelNames(), (Strings{"AB", "CM-1", "Q", "Zeta", "box-9"}));

    // Entries inside a model node keep their arrival order.
    Added({Cam("00", "CM-1")});
    EXPECT_EQ(ChildTexts(cm1), (Strings{"cam-01", "cam-02", "cam-00"}));
}

TEST_F(DeviceTreeModelTest, OnvifDevicesCountOnlyWhenTheyHaveNoModelNode)
{
    struct Case {
        const char* name;
        std::string modelName;
        std::string modelType;
        bool counted;
    };
    // Every case lists the device under ONVIF only; All Devices counts it only when the name is
    // exactly "Unknown ONVIF Device" and ModelType is empty.
    const Case cases[] = {
        {"unknown ONVIF device", "Unknown ONVIF Device", "", true},
        {"named ONVIF device", "ACME-1", "", false},
        {"maker's family", "Unknown ONVIF Device", "TorModel", false},
        {"case differs", "unknown onvif device", "", false},
    };
    for (const auto& c : cases) {
        // A fresh tree per case keeps counts from carrying over.
        DeviceTreeModel tree;
        DeviceCommonInfo d = test::OnvifDevice("10.0.0.5", c.modelName);
        d.ModelType = c.modelType;
        const DeviceList list{d};
        tree.OnDevicesAdded(&list);
        EXPECT_EQ(tree.AllDevicesNode()->ChildCount(), 0u) << c.name;
        EXPECT_EQ(ChildTexts(tree.OnvifNode()), (Strings{"10.0.0.5"})) << c.name;
        EXPECT_EQ(tree.OnvifNode()->Text(), "ONVIF (1)") << c.name;
        EXPECT_EQ(tree.AllDevicesNode()->Text(), c.counted ? "All Devices (1)" : "All Devices (0)") << c.name;
    }

    // Neither a model name nor ONVIF: not in the tree at all.
    DeviceCommonInfo plain = test::Device("77", "");
    // No model name and no ONVIF support: the device appears nowhere and is not counted.
    plain.CustomerModelName.clear();
    Added({plain});
    EXPECT_EQ(All()->ChildCount(), 0u);
    EXPECT_EQ(Onvif()->ChildCount(), 0u);
    EXPECT_EQ(All()->Text(), "All Devices (0)");
}

TEST_F(DeviceTreeModelTest, AnOnvifDeviceWithAModelNameIsListedOnceUnderEach)
{
    DeviceCommonInfo d = Cam("0A", "CM-1");
    d.ONVIFSupport = 1;
    Added({d});
    Added({d});  // a refill and a queued add of the same device: still one entry each
    EXPECT_EQ(tree_.ModelNode("CM-1")->Text(), "CM-1 (1)");
    EXPECT_EQ(Onvif()->Text(), "ONVIF (1)");
    EXPECT_EQ(All()->Text(), "All Devices (1)");
}

TEST_F(DeviceTreeModelTest, UpdatesRefreshCopiesAndFillInMissingEntries)
{
    // Found by WS-Discovery first, then probed: the probe gives it a model name.
    DeviceCommonInfo found = test::OnvifDevice("10.0.0.9");
    Added({found});
    DeviceCommonInfo probed = found;
    probed.HostName = "Garage";
    probed.ModelName = "ACME-1";
    probed.CustomerModelName = "ACME-1";
    probed.CameraType = "Dome";
    // The probe gives the device a model name, so it gains a model entry while its ONVIF entry
    // stays.
    Updated({probed});
    EXPECT_EQ(ChildTexts(Onvif()), (Strings{"Garage"}));  // the ONVIF entry takes the new name
    const DeviceTreeNode* acme = tree_.ModelNode("ACME-1");
    ASSERT_NE(acme, nullptr);
    EXPECT_EQ(ChildTexts(acme), (Strings{"Garage"}));
    // The Dome camera type gives image 7, as it did for CM-1.
    EXPECT_EQ(acme->Image(), 7);
    // Still 1: the device now counts through its model node instead of as an unknown ONVIF device.
    EXPECT_EQ(All()->Text(), "All Devices (1)");  // counted by its model node now

    // A new name shows at once; a new model name moves the entry to that node (the
    // emptied node goes).
    DeviceCommonInfo renamed = probed;
    renamed.HostName = "Garage 2";
    renamed.CheckStatus = DeviceStatus::NeedLogin;
    Updated({renamed});
    EXPECT_EQ(ChildTexts(acme), (Strings{"Garage 2"}));
    // The entry's record is the update's copy, not the first one.
    EXPECT_EQ(acme->Child(0)->Record()->CheckStatus, DeviceStatus::NeedLogin);
    DeviceCommonInfo moved = renamed;
    moved.CustomerModelName = "ACME-2";
    // A new model name moves the entry; the emptied ACME-1 node is removed.
    Updated({moved});
    EXPECT_EQ(tree_.ModelNode("ACME-1"), nullptr);
    ASSERT_NE(tree_.ModelNode("ACME-2"), nullptr);
    EXPECT_EQ(ChildTexts(tree_.ModelNode("ACME-2")), (Strings{"Garage 2"}));
    EXPECT_EQ(ChildTexts(Onvif()), (Strings{"Garage 2"}));
    EXPECT_EQ(All()->Text(), "All Devices (1)");

    // An update of a device the tree does not show yet shows it (its add may have
    // been overtaken by a refill), once.
    Updated({Cam("99", "CM-9")});
    Added({Cam("99", "CM-9")});
    ASSERT_NE(tree_.ModelNode("CM-9"), nullptr);
    // The add after that update does not make a second entry.
    EXPECT_EQ(tree_.ModelNode("CM-9")->Text(), "CM-9 (1)");

    // A model entry whose device turns out to speak ONVIF gets its ONVIF entry.
    Added({Cam("05", "CM-5")});
    DeviceCommonInfo onvif = Cam("05", "CM-5");
    onvif.ONVIFSupport = 1;
    Updated({onvif});
    // The new ONVIF entry is appended after the existing one.
    EXPECT_EQ(ChildTexts(Onvif()), (Strings{"Garage 2", "cam-05"}));
    EXPECT_EQ(Onvif()->Text(), "ONVIF (2)");
}

TEST_F(DeviceTreeModelTest, ADeviceThatLeavesTheRangeLeavesTheTree)
{
    DeviceIPFilter range("192.168.0.1", "192.168.0.99");
    tree_.AddFilter(&range);
    DeviceCommonInfo inside = Cam("0A", "CM-1");
    inside.Addresses[DeviceCommonInfo::IP] = "192.168.0.5";
    inside.ONVIFSupport = 1;
    Added({inside});
    EXPECT_EQ(ChildTexts(All()), (Strings{"CM-1 (1)"}));
    EXPECT_EQ(Onvif()->Text(), "ONVIF (1)");
    DeviceCommonInfo outside = inside;
    outside.Addresses[DeviceCommonInfo::IP] = "192.168.5.5";
    // Failing the filter on update removes both entries; the empty ONVIF root drops its count from
    // the label.
    Updated({outside});
    EXPECT_EQ(All()->ChildCount(), 0u);
    EXPECT_EQ(Onvif()->Text(), "ONVIF");
    EXPECT_EQ(All()->Text(), "All Devices (0)");
}

TEST_F(DeviceTreeModelTest, RemovalsDropEntriesAndEmptyModelNodes)
{
    DeviceCommonInfo a = Cam("0A", "CM-1");
    DeviceCommonInfo b = Cam("0B", "CM-1");
    DeviceCommonInfo c = Cam("0C", "CM-2");
    c.ONVIFSupport = 1;
    Added({a, b, c});
    Removed({a});
    EXPECT_EQ(tree_.ModelNode("CM-1")->Text(), "CM-1 (1)");
    EXPECT_EQ(All()->Text(), "All Devices (2)");
    // Removing the last CM-2 device removes its node and its ONVIF entry.
    Removed({c});
    EXPECT_EQ(tree_.ModelNode("CM-2"), nullptr);
    EXPECT_EQ(Onvif()->Text(), "ONVIF");
    EXPECT_EQ(All()->Text(), "All Devices (1)");
    EXPECT_EQ(ChildTexts(All()), (Strings{"CM-1 (1)"}));

    // A device in a group stays everywhere.
    const DeviceTreeNode* group = tree_.AddGroup();
    tree_.DropDevices({b}, group);
    Removed({b});
    EXPECT_EQ(tree_.ModelNode("CM-1")->Text(), "CM-1 (1)");
    EXPECT_EQ(group->ChildCount(), 1u);

    // Null lists are refused with -1.
    EXPECT_EQ(tree_.OnDevicesRemoved(nullptr), -1);
    EXPECT_EQ(tree_.OnDevicesAdded(nullptr), -1);
    EXPECT_EQ(tree_.OnDevicesUpdated(nullptr), -1);
}

TEST_F(DeviceTreeModelTest, FiltersKeepDevicesOutOfModelNodesAndOnvif)
{
    DeviceIPFilter range("192.168.0.1", "192.168.0.99");
    tree_.AddFilter(&range);
    DeviceCommonInfo outside = Cam("0A", "CM-1");
    outside.Addresses[DeviceCommonInfo::IP] = "192.168.5.5";
    outside.ONVIFSupport = 1;
    // A filtered add puts the device in neither place and counts nothing.
    Added({outside});
    EXPECT_EQ(All()->ChildCount(), 0u);
    EXPECT_EQ(Onvif()->ChildCount(), 0u);
    EXPECT_EQ(All()->Text(), "All Devices (0)");
    tree_.RemoveFilter(&range);
    // Once the filter is gone the same add shows it.
    Added({outside});
    EXPECT_EQ(All()->ChildCount(), 1u);
}

TEST_F(DeviceTreeModelTest, ClearingRebuildsUnderNewFilters)
{
    DeviceCommonInfo onvif = test::OnvifDevice("10.0.0.1");
    Added({Cam("0A", "CM-1"), onvif});
    EXPECT_EQ(All()->Text(), "All Devices (2)");
    // Model nodes go, but the All Devices label is not recounted yet.
    tree_.ClearModelNodes();
    EXPECT_EQ(All()->ChildCount(), 0u);
    EXPECT_TRUE(tree_.ModelNames().empty());
    EXPECT_EQ(All()->Text(), "All Devices (2)");  // no recount until the next one
    tree_.ClearOnvifEntries();
    EXPECT_EQ(Onvif()->ChildCount(), 0u);
    EXPECT_EQ(Onvif()->Text(), "ONVIF");
    // Clearing ONVIF entries recounts, giving 0 now that neither root holds a device.
    EXPECT_EQ(All()->Text(), "All Devices (0)");
    Added({Cam("0A", "CM-1")});
    EXPECT_EQ(All()->Text(), "All Devices (1)");
}

TEST_F(DeviceTreeModelTest, SelectionTellsTheFrameWhatToShow)
{
    DeviceCommonInfo a = Cam("0A", "CM-1");
    DeviceCommonInfo b = Cam("0B", "CM-2");
    Added({a, b, test::OnvifDevice("10.0.0.1")});
    const DeviceTreeNode* group = tree_.AddGroup();
    // Group entries follow the order of the dropped list, b before a.
    tree_.DropDevices({b, a}, group);

    tree_.Select(tree_.ModelNode("CM-1"));
    tree_.Select(tree_.ModelNode("CM-1"));  // no change, no message
    tree_.Select(Onvif());
    tree_.Select(group);
    tree_.Select(tree_.GroupRoot());
    tree_.Select(group->Child(0));
    tree_.SelectAllDevices();
    tree_.Select(nullptr);
    // A repeated selection, the Group root, a group's entry and null send nothing; a group shows
    // its entries' labels and SelectAllDevices sends "all".
    EXPECT_EQ(frame_.calls, (Strings{"model:CM-1", "onvif", "group:New Group:cam-0B,cam-0A,", "all"}));
    EXPECT_EQ(mirror_.selected, nullptr);

    // A right click selects the node first.
    tree_.OnRightClick(tree_.ModelNode("CM-2"));
    EXPECT_EQ(tree_.Selected(), tree_.ModelNode("CM-2"));
    EXPECT_EQ(frame_.calls.back(), "model:CM-2");
    // A null right click gives no menu and keeps the selection.
    EXPECT_FALSE(tree_.OnRightClick(nullptr).has_value());
    EXPECT_EQ(tree_.Selected(), tree_.ModelNode("CM-2"));
}

TEST_F(DeviceTreeModelTest, GroupsAreMadeRenamedFilledAndDeleted)
{
    DeviceCommonInfo a = Cam("0A", "CM-1");
    DeviceCommonInfo b = Cam("0B", "CM-1");
    Added({a, b});
    const DeviceTreeNode* g1 = tree_.AddGroup();
    const DeviceTreeNode* g2 = tree_.AddGroup();
    // Each new group starts named "New Group", duplicates allowed.
    EXPECT_EQ(ChildTexts(tree_.GroupRoot()), (Strings{"New Group", "New Group"}));
    EXPECT_EQ(g1->Image(), 0);
    EXPECT_EQ(g1->SelectedImage(), 1);
    EXPECT_EQ(tree_.Selected(), nullptr);  // adding selects nothing

    // An empty name is accepted.
    EXPECT_TRUE(tree_.RenameGroup(g2, ""));
    EXPECT_EQ(g2->Text(), "");
    // Only group nodes can be renamed; the model node keeps its label.
    EXPECT_FALSE(tree_.RenameGroup(tree_.ModelNode("CM-1"), "x"));
    EXPECT_FALSE(tree_.RenameGroup(tree_.GroupRoot(), "x"));
    EXPECT_EQ(tree_.ModelNode("CM-1")->Text(), "CM-1 (2)");

    // Dropping: once per device and group, never on anything but a group.
    DeviceCommonInfo aLower = a;
    // A lower-case MAC still matches the same device, so this drop adds nothing.
    aLower.MAC = "0a";
    tree_.DropDevices({a, a, b}, g1);
    tree_.DropDevices({aLower}, g1);
    EXPECT_EQ(ChildTexts(g1), (Strings{"cam-0A", "cam-0B"}));
    // A drop expands the group.
    EXPECT_TRUE(g1->IsExpanded());
    // Drops on a model node, the Group root or null are ignored.
    tree_.DropDevices({a}, tree_.ModelNode("CM-1"));
    tree_.DropDevices({a}, tree_.GroupRoot());
    tree_.DropDevices({a}, nullptr);
    EXPECT_EQ(tree_.ModelNode("CM-1")->ChildCount(), 2u);
    EXPECT_TRUE(tree_.IsInAnyGroup(aLower));

    // The Delete key takes a device out of its group only.
    tree_.Select(tree_.ModelNode("CM-1")->Child(0));
    // Delete on a model entry does nothing.
    tree_.OnDeleteKey();
    EXPECT_EQ(tree_.ModelNode("CM-1")->ChildCount(), 2u);
    tree_.Select(g1->Child(0));
    frame_.calls.clear();
    tree_.OnDeleteKey();
    EXPECT_EQ(ChildTexts(g1), (Strings{"cam-0B"}));
    EXPECT_FALSE(tree_.IsInAnyGroup(a));
    // The selection falls back to the group, which shows what is left of it.
    EXPECT_EQ(tree_.Selected(), g1);
    EXPECT_EQ(frame_.calls, (Strings{"group:New Group:cam-0B,"}));

    // Only group nodes can be deleted, not the Group root or a group's entry.
    EXPECT_FALSE(tree_.DeleteGroup(tree_.GroupRoot()));
    EXPECT_FALSE(tree_.DeleteGroup(g1->Child(0)));
    // Deleting a group moves the selection to the Group root and frees its devices for removal.
    EXPECT_TRUE(tree_.DeleteGroup(g1));
    EXPECT_EQ(tree_.Groups(), (std::vector<const DeviceTreeNode*>{g2}));
    EXPECT_EQ(tree_.Selected(), tree_.GroupRoot());
    EXPECT_FALSE(tree_.IsInAnyGroup(b));
    Removed({b});  // no group holds it any more
    EXPECT_EQ(tree_.ModelNode("CM-1")->Text(), "CM-1 (1)");
}

TEST_F(DeviceTreeModelTest, CommandsReachTheEntriesOfTheNode)
{
    DeviceCommonInfo a = Cam("0A", "CM-1");
    Added({a, Cam("0B", "CM-1"), test::OnvifDevice("10.0.0.1")});
    const DeviceTreeNode* group = tree_.AddGroup();
    using Route = DeviceTreeModel::MaintenanceRoute;
    // A model node routes maintenance through the search protocol, the ONVIF root through ONVIF;
    // groups and All Devices have no route.
    EXPECT_EQ(tree_.MaintenanceRouteOf(tree_.ModelNode("CM-1")), Route::SearchProtocol);
    EXPECT_EQ(tree_.MaintenanceRouteOf(Onvif()), Route::Onvif);
    EXPECT_EQ(tree_.MaintenanceRouteOf(group), Route::None);
    EXPECT_EQ(tree_.MaintenanceRouteOf(All()), Route::None);
    EXPECT_EQ(tree_.EntriesOf(tree_.ModelNode("CM-1")).size(), 2u);
    // Entries come in arrival order; All Devices gives none.
    EXPECT_EQ(tree_.EntriesOf(tree_.ModelNode("CM-1")).front().MAC, "0A");
    EXPECT_TRUE(tree_.EntriesOf(All()).empty());
    tree_.ClearOnvifEntries();
    // An empty ONVIF root has no route.
    EXPECT_EQ(tree_.MaintenanceRouteOf(Onvif()), Route::None);
}

TEST_F(DeviceTreeModelTest, FindEntriesTakesTheFirstOfEachKind)
{
    DeviceCommonInfo d = Cam("0A", "B-model");
    d.ONVIFSupport = 1;
    DeviceCommonInfo sameInOtherModel = d;
    sameInOtherModel.CustomerModelName = "A-model";
    // Both copies share one MAC but differ in model name, so each model node gets an entry.
    Added({d, sameInOtherModel});
    const DeviceTreeNode* g1 = tree_.AddGroup();
    const DeviceTreeNode* g2 = tree_.AddGroup();
    tree_.DropDevices({d}, g2);
    tree_.DropDevices({d}, g1);
    const auto entries = tree_.FindEntries(d);
    ASSERT_NE(entries.model, nullptr);
    EXPECT_EQ(entries.model->Parent(), tree_.ModelNode("A-model"));  // model nodes in name order
    EXPECT_EQ(entries.onvif, Onvif()->Child(0));
    ASSERT_EQ(entries.groups.size(), 2u);
    EXPECT_EQ(entries.groups[0]->Parent(), g1);
    // Group entries come in group order, g1 then g2, whatever order they were dropped in.
    EXPECT_EQ(entries.groups[1]->Parent(), g2);
}

// Random adds, updates, removals and group changes; after each, the tree's
// running counts, labels, order and lookups must agree with a plain walk.
TEST_F(DeviceTreeModelTest, RandomSequencesKeepLabelsCountsAndOrderRight)
{
    // A fixed seed makes a failing step reproducible.
    std::mt19937 rng(2024);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto randomDevice = [&] {
        // Forty ids, so the same device comes back often.
        const int id = pick(40);
        DeviceCommonInfo d;
        // Every fifth id has no MAC, so matching also runs on devices without one.
        if (id % 5 != 0)
            d.SetMAC("AA:" + std::to_string(id));
        d.Addresses[DeviceCommonInfo::IP] = "10.0.0." + std::to_string(id);
        d.ActiveIPIndex = 0;
        const char* models[] = {"", "CM-1", "cm-1", "Box 2", "Z", "Unknown ONVIF Device"};
        // pick(5) draws only from the first five names; "Unknown ONVIF Device" reaches ModelName
        // through the next line, one time in three.
        d.CustomerModelName = models[pick(5)];
        d.ModelName = pick(3) == 0 ? "Unknown ONVIF Device" : d.CustomerModelName;
        d.ModelType = pick(4) == 0 ? "TorModel" : "";
        d.ONVIFSupport = pick(2);
        d.HostName = "h" + std::to_string(pick(100));
        return d;
    };

    for (int step = 0; step < 1500; ++step) {
        // 0-3 add, 4-6 update, 7-8 remove, 9 drops into a group.
        const int action = pick(10);
        const DeviceList list{randomDevice()};
        if (action < 4) {
            Added(list);
        } else if (action < 7) {
            Updated(list);
        } else if (action < 9) {
            Removed(list);
        } else if (tree_.Groups().empty() || pick(3) == 0) {
            tree_.DropDevices(list, tree_.AddGroup());
        } else {
            tree_.DropDevices(list,
                              tree_.Groups()[static_cast<std::size_t>(pick(static_cast<int>(tree_.Groups().size())))]);
        }
        if (action >= 7)
            continue;  // labels are settled after adds and updates

        // "All Devices": entries of the model nodes plus unknown ONVIF devices.
        std::size_t expected = 0;
        for (std::size_t i = 0; i < All()->ChildCount(); ++i) {
            const DeviceTreeNode* node = All()->Child(i);
            // No model node may be left empty.
            ASSERT_GT(node->ChildCount(), 0u);
            EXPECT_EQ(node->Text(), tree_.BaseName(node) + " (" + std::to_string(node->ChildCount()) + ")");
            expected += node->ChildCount();
            if (i > 0) {
                std::string prev = All()->Child(i - 1)->Text();
                std::string cur = node->Text();
                std::transform(prev.begin(), prev.end(), prev.begin(), ::tolower);
                std::transform(cur.begin(), cur.end(), cur.begin(), ::tolower);
                // Neighbouring labels are compared in lower case, matching the tree's case-blind
                // order.
                EXPECT_LE(prev, cur) << "step " << step;
            }
        }
        for (std::size_t i = 0; i < Onvif()->ChildCount(); ++i) {
            const DeviceCommonInfo& r = *Onvif()->Child(i)->Record();
            // Unknown ONVIF devices without a known family add to the All Devices count.
            if (!r.IsKnownFamily() && r.ModelName == "Unknown ONVIF Device")
                ++expected;
        }
        ASSERT_EQ(All()->Text(), "All Devices (" + std::to_string(expected) + ")") << "step " << step;
        EXPECT_EQ(Onvif()->Text(), Onvif()->ChildCount() ? "ONVIF (" + std::to_string(Onvif()->ChildCount()) + ")"
                                                         : std::string("ONVIF"));

        // Lookups agree with a walk in tree order.
        const DeviceCommonInfo probe = randomDevice();
        const DeviceTreeNode* firstModel = nullptr;
        for (const std::string& name : tree_.ModelNames()) {
            const DeviceTreeNode* node = tree_.ModelNode(name);
            // The first match in ModelNames order, then child order, is what FindEntries must
            // return.
            for (std::size_t i = 0; i < node->ChildCount() && firstModel == nullptr; ++i) {
                if (node->Child(i)->Record()->Matches(probe, true))
                    firstModel = node->Child(i);
            }
        }
        const DeviceTreeNode* firstOnvif = nullptr;
        for (std::size_t i = 0; i < Onvif()->ChildCount() && firstOnvif == nullptr; ++i) {
            if (Onvif()->Child(i)->Record()->Matches(probe, true))
                firstOnvif = Onvif()->Child(i);
        }
        // Every matching group entry counts, in group order.
        std::vector<const DeviceTreeNode*> inGroups;
        for (const DeviceTreeNode* group : tree_.Groups()) {
            for (std::size_t i = 0; i < group->ChildCount(); ++i) {
                if (group->Child(i)->Record()->Matches(probe, true))
                    inGroups.push_back(group->Child(i));
            }
        }
        const auto entries = tree_.FindEntries(probe);
        ASSERT_EQ(entries.model, firstModel) << "step " << step;
        ASSERT_EQ(entries.onvif, firstOnvif) << "step " << step;
        ASSERT_EQ(entries.groups, inGroups) << "step " << step;
        ASSERT_EQ(tree_.IsInAnyGroup(probe), !inGroups.empty());
    }
    // The listener must still mirror the tree after the whole run.
    mirror_.Check();
}

}  // namespace
}  // namespace orvane
