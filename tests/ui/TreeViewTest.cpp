// The device tree window: notifications from other threads, node texts and
// images, selection messages to the frame, popups, groups, drops and the Delete key.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <fstream>
#include <sstream>
#include <thread>

#include "UiTestSupport.h"
#include "core/DeviceInfoDB.h"
#include "ui/DeviceTreeView.h"
#include "ui/PopupMenu.h"
#include "ui/TreeItemModel.h"
#include "views/CommandIds.h"
#include "views/FrameMessages.h"

namespace orvane::test {
namespace {

// Turns each show request into one string, with the name and device count for groups, so a test
// can compare the whole sequence of requests at once.
class RecordingFrame final : public IFrameMessages {
public:
    int OnShowModelDevices(const std::string& name) override
    {
        shown.push_back("model:" + name);
        return 0;
    }
    int OnShowAllDevices() override
    {
        shown.push_back("all");
        return 0;
    }
    int OnShowOnvifDevices() override
    {
        shown.push_back("onvif");
        return 0;
    }
    int OnShowGroupDevices(const std::string& name, const DeviceList& devices) override
    {
        shown.push_back("group:" + name + ":" + std::to_string(devices.size()));
        return 0;
    }
    int OnIPFilterChanged() override { return 0; }
    std::vector<std::string> shown;
};

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.Create(0));
        tree.resize(300, 500);
        tree.show();
        // From here the tree hears of every device the database gains or loses; TearDown detaches
        // it before the fixture's members are destroyed.
        database.Attach(&tree.Observer());
    }
    void TearDown() override { database.Detach(&tree.Observer()); }

    QModelIndex IndexOf(const DeviceTreeNode* node) { return tree.ItemModel()->IndexOf(node); }
    QString TextOf(const DeviceTreeNode* node) { return tree.ItemModel()->data(IndexOf(node)).toString(); }
    QPoint ScreenPointOf(const DeviceTreeNode* node)
    {
        // Scrolls the node into view first so that its visual rectangle lies in the viewport; the
        // centre is then mapped to screen coordinates, which DropDevices takes.
        tree.Control()->scrollTo(IndexOf(node));
        return tree.Control()->viewport()->mapToGlobal(tree.Control()->visualRect(IndexOf(node)).center());
    }
    std::vector<int> CommandsOf(const DeviceTreeNode* node)
    {
        std::vector<int> commands;
        // A node without a popup yields an empty list; otherwise the list holds the command ids of
        // the popup's actions.
        if (std::unique_ptr<QMenu> popup = tree.PopupFor(node)) {
            for (QAction* action : PopupMenu::CommandActions(*popup))
                commands.push_back(PopupMenu::CommandOf(action));
        }
        return commands;
    }

    RecordingFrame frame;
    DeviceTreeView tree{&frame};
    DeviceInfoDB database;
};

TEST_F(TreeViewTest, DevicesFoundOnOtherThreadsArriveGroupedUnderTheirModels)
{
    // Devices are added from a thread of their own and the tree updates later, so the test waits
    // on the "All Devices" count instead of reading it at once.
    std::thread finder([&] {
        for (int i = 0; i < 12; ++i) {
            // Devices 0 to 7 go under CM-2 and devices 8 to 11 go under CM-1 as Dome cameras,
            // giving the counts 8 and 4 expected below.
            DeviceCommonInfo device = MakeDevice(i, i < 8 ? "CM-2" : "CM-1");
            if (i >= 8)
                device.CameraType = "Dome";
            database.AddDevice(device);
        }
    });
    finder.join();
    const DeviceTreeModel& model = tree.Model();
    ASSERT_TRUE(WaitUntil([&] { return TextOf(model.AllDevicesNode()) == "All Devices (12)"; }));

    // The model nodes are sorted by text under "All Devices", which is open.
    const QModelIndex all = IndexOf(model.AllDevicesNode());
    ASSERT_EQ(tree.ItemModel()->rowCount(all), 2);
    // CM-1 sorts before CM-2 by text, though its devices were added later.
    EXPECT_EQ(tree.ItemModel()->index(0, 0, all).data().toString(), "CM-1 (4)");
    EXPECT_EQ(tree.ItemModel()->index(1, 0, all).data().toString(), "CM-2 (8)");
    EXPECT_TRUE(tree.Control()->isExpanded(all));
    // A model node's image follows its devices' camera type: CM-1 holds only Dome devices and gets
    // kDome, while CM-2, whose devices have no type set, gets kBox.
    EXPECT_EQ(model.ModelNode("CM-1")->Image(), tree_image::kDome);
    EXPECT_EQ(model.ModelNode("CM-2")->Image(), tree_image::kBox);
    EXPECT_FALSE(tree.ItemModel()->index(0, 0, all).data(Qt::DecorationRole).isNull());
    const QModelIndex firstEntry = tree.ItemModel()->index(0, 0, tree.ItemModel()->index(0, 0, all));
    // The first entry under CM-1 is device 8, the first device added with that model.
    EXPECT_EQ(firstEntry.data().toString(), "cam-8");

    // Removing the last devices of a model takes its node away.
    std::thread remover([&] { database.RetainDevices({MakeDevice(0)}); });
    remover.join();
    ASSERT_TRUE(WaitUntil([&] { return TextOf(model.AllDevicesNode()) == "All Devices (1)"; }));
    EXPECT_EQ(tree.ItemModel()->rowCount(all), 1);
    EXPECT_EQ(tree.ItemModel()->index(0, 0, all).data().toString(), "CM-2 (1)");
}

TEST_F(TreeViewTest, SelectingNodesTellsTheFrameWhatToShow)
{
    database.AddDevice(MakeDevice(1, "CM-1"));
    // ProcessEvents lets the database notification reach the tree before the test looks up any
    // nodes.
    ProcessEvents();
    const DeviceTreeModel& model = tree.Model();
    const QModelIndex modelNode = IndexOf(model.ModelNode("CM-1"));
    // Each change of current row through the control's own selection model sends one request to
    // the frame, in order.
    tree.Control()->selectionModel()->setCurrentIndex(modelNode, QItemSelectionModel::ClearAndSelect);
    tree.Control()->selectionModel()->setCurrentIndex(IndexOf(model.OnvifNode()), QItemSelectionModel::ClearAndSelect);
    tree.Control()->selectionModel()->setCurrentIndex(IndexOf(model.AllDevicesNode()),
                                                      QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(frame.shown, std::vector<std::string>({"model:CM-1", "onvif", "all"}));

    // The model's own selection (a refresh selects "All Devices") shows in the control.
    tree.Model().Select(model.OnvifNode());
    EXPECT_EQ(tree.Control()->currentIndex(), IndexOf(model.OnvifNode()));
}

TEST_F(TreeViewTest, PopupsDependOnTheNode)
{
    using namespace cmd;
    DeviceTreeModel& model = tree.Model();
    // With no group yet, the group root offers only Add Group; Export appears once a group exists.
    EXPECT_EQ(CommandsOf(model.GroupRoot()), std::vector<int>({kAddGroup}));
    EXPECT_TRUE(CommandsOf(model.OnvifNode()).empty());
    EXPECT_TRUE(CommandsOf(model.AllDevicesNode()).empty());

    // CM-1 gets two devices of different model types, so it offers no menu; CM-3 has one type and
    // offers the five maintenance commands.
    DeviceCommonInfo mixed = MakeDevice(2, "CM-1", "VekModel");
    database.AddDevice(MakeDevice(1, "CM-1", "TorModel"));
    database.AddDevice(mixed);
    database.AddDevice(MakeDevice(3, "CM-3", "TorModel"));
    ProcessEvents();
    EXPECT_TRUE(CommandsOf(model.ModelNode("CM-1")).empty()) << "two model types: no menu";
    EXPECT_EQ(CommandsOf(model.ModelNode("CM-3")),
              std::vector<int>({kTreeQuickSetup, kTreeUpgradeFirmware, kTreeRestart, kTreeReset, kTreeFactoryDefault}));

    tree.OnCommand(kAddGroup);
    EXPECT_EQ(CommandsOf(model.GroupRoot()), std::vector<int>({kAddGroup, kExport}));
    ASSERT_EQ(model.Groups().size(), 1u);
    EXPECT_EQ(CommandsOf(model.Groups().front()), std::vector<int>({kAddGroup, kRenameGroup, kDeleteGroup, kExport}));
}

TEST_F(TreeViewTest, DevicesDroppedOnAGroupJoinItOnceAndDeleteTakesOneOut)
{
    DeviceTreeModel& model = tree.Model();
    tree.OnCommand(cmd::kAddGroup);
    const DeviceTreeNode* group = model.Groups().front();
    // The group root is expanded so that the new group has a visible row to drop onto.
    tree.Control()->expand(IndexOf(model.GroupRoot()));
    ProcessEvents();

    const DeviceList dragged{MakeDevice(1), MakeDevice(2)};
    tree.DropDevices(dragged, ScreenPointOf(group));
    tree.DropDevices(dragged, ScreenPointOf(group));
    EXPECT_EQ(group->ChildCount(), 2u) << "a device joins a group once";
    tree.DropDevices({MakeDevice(3)}, ScreenPointOf(model.OnvifNode()));
    EXPECT_EQ(group->ChildCount(), 2u);
    EXPECT_EQ(model.OnvifNode()->ChildCount(), 0u) << "only groups take drops";

    // Delete on an entry of the group takes the device out of it.
    tree.Control()->setFocus();
    tree.Control()->selectionModel()->setCurrentIndex(IndexOf(group->Child(0)), QItemSelectionModel::ClearAndSelect);
    // Sending the event directly leaves it to inspect afterwards; accepted means the control
    // handled Delete instead of passing it on to its parents.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tree.Control(), &press);
    EXPECT_TRUE(press.isAccepted());
    ASSERT_EQ(group->ChildCount(), 1u);
    EXPECT_EQ(group->Child(0)->Text(), "cam-2");
    // On anything else the key is consumed and nothing happens.
    tree.Control()->selectionModel()->setCurrentIndex(IndexOf(group), QItemSelectionModel::ClearAndSelect);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tree.Control(), &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_EQ(model.Groups().size(), 1u);
}

TEST_F(TreeViewTest, GroupsAreRenamedAndExportedThroughThePrompts)
{
    TempFolder folder;
    const std::string path = (folder.Path() / "groups.xml").string();
    // Each prompt is replaced by a function, so no dialog opens; the name prompt always answers
    // "Lobby & Gate" and reports success.
    tree.SetGroupNamePrompt([](QWidget*, std::string& name) {
        name = "Lobby & Gate";
        return true;
    });
    std::string initialName;
    // The export prompt receives the suggested file name, which the test records, and replaces it
    // with a path in the temp folder.
    tree.SetExportFilePrompt([&](QWidget*, std::string& chosen) {
        initialName = chosen;
        chosen = path;
        return true;
    });
    int asked = 0;
    // Counts each question and always says yes, since ++asked is at least 1.
    tree.SetConfirmPrompt([&](QWidget*, const std::string&) { return ++asked > 0; });
    DeviceTreeModel& model = tree.Model();
    tree.OnCommand(cmd::kAddGroup);
    const DeviceTreeNode* group = model.Groups().front();
    model.DropDevices({MakeDevice(4)}, group);
    model.Select(group);
    // A new group is named "New Group", and selecting it sends its name and its one dropped device
    // to the frame.
    EXPECT_EQ(frame.shown.back(), "group:New Group:1");

    tree.OnCommand(cmd::kRenameGroup);
    EXPECT_EQ(group->Text(), "Lobby & Gate");
    tree.OnCommand(cmd::kExport);
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(initialName, "Lobby & Gate");
    // The exported text escapes the ampersand as &amp; and indents the group by two spaces and its
    // device by four.
    EXPECT_NE(text.str().find("  <Group Name=\"Lobby &amp; Gate\">\n    <Device MAC=\"02:A7:F1:00:00:04\">\n"),
              std::string::npos)
        << text.str();

    tree.OnCommand(cmd::kDeleteGroup);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(model.Groups().empty());
}

TEST_F(TreeViewTest, DeletingAGroupAsksInPlainTextAndEnterAnswersNo)
{
    const std::string name = "<b>Lobby</b> & <img src=\"x\" width=4777>";
    DeviceTreeModel& model = tree.Model();
    const DeviceTreeNode* group = model.AddGroupWith(name, {MakeDevice(4)});
    model.Select(group);

    // The question is a real message box (no prompt was set); it is answered by a key.
    struct Seen {
        QString text;
        bool plain = false;
        bool noIsDefault = false;
    };
    auto answer = [](Seen& seen, int key) {
        // The timer has no parent, so it deletes itself with deleteLater once it has found the
        // box.
        auto* poll = new QTimer;
        // OnCommand blocks while the message box is open, so the answer comes from this timer,
        // which polls every 10 ms until a modal QMessageBox is active.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            poll->stop();
            poll->deleteLater();
            seen.text = box->text();
            seen.plain = box->textFormat() == Qt::PlainText;
            seen.noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            // Y clicks the Yes button directly; any other key goes to the box as a key press,
            // where Return takes the default No and Escape also keeps the group.
            if (key == Qt::Key_Y)
                box->button(QMessageBox::Yes)->click();
            else
                QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
        poll->start(10);
    };

    // The name holds markup, so the box must use plain text to show it literally, and neither
    // Return nor Escape may delete the group.
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        Seen seen;
        answer(seen, key);
        tree.OnCommand(cmd::kDeleteGroup);
        EXPECT_TRUE(seen.text.contains(QString::fromStdString(name))) << seen.text.toStdString();
        EXPECT_TRUE(seen.plain) << "a group name is shown as text, never as markup";
        EXPECT_TRUE(seen.noIsDefault);
        ASSERT_EQ(model.Groups().size(), 1u) << "key " << key << " kept the group";
    }
    Seen seen;
    answer(seen, Qt::Key_Y);
    tree.OnCommand(cmd::kDeleteGroup);
    EXPECT_TRUE(model.Groups().empty()) << "Yes deletes it";
}

TEST_F(TreeViewTest, DeviceCommandsGoToTheHandlerWithTheNodesEntries)
{
    std::vector<DeviceTreeView::CommandRequest> requests;
    // The handler gets each request in place of the real device commands; here it only records the
    // request.
    tree.SetCommandHandler([&](const DeviceTreeView::CommandRequest& request, QWidget*) {
        requests.push_back(request);
        return true;
    });
    database.AddDevice(MakeDevice(1, "CM-1"));
    database.AddDevice(MakeDevice(2, "CM-1"));
    ProcessEvents();
    tree.Model().Select(tree.Model().ModelNode("CM-1"));
    tree.OnCommand(cmd::kTreeRestart);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].commandId, cmd::kTreeRestart);
    // Both CM-1 devices go in one request, taken from the selected model node.
    EXPECT_EQ(requests[0].devices.size(), 2u);
    EXPECT_EQ(requests[0].route, DeviceTreeModel::MaintenanceRoute::SearchProtocol);
}

}  // namespace
}  // namespace orvane::test
