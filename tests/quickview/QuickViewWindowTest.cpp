/*
 * Drives the quick-view window through Open_QuickView against simulated devices and inspects it
 * while it is shown. Each test first registers a handler with test::WhenModal, then opens the
 * window. The handler waits on the dialog's state, copies what it needs into a Seen record or a
 * local string, and rejects the dialog; the test checks that copy once Open_QuickView returns.
 * Parts of the window are found by object name: infoTree, channelChoice, picture, stateLabel and
 * pictureState. A separate case checks that an empty or null address, or kind none, brings up a
 * message box saying there is nothing to show.
 */
#include "GuiTest.h"
#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "commands/HandOffCommands.h"
#include "quickview/CQuickViewDlg.h"
#include "quickview/QuickView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>

namespace orvane {
namespace {

using test::Loopback;
using namespace std::chrono_literals;

const std::string kModelList = ORVANE_SOURCE_DIR "/data/ModelList.xml";

// Every "name: value" line of the window's tree, depth first.
QStringList TreeLines(QDialog* dialog)
{
    // A missing tree yields an empty list instead of a crash; each item becomes column 0, ": ",
    // column 1, with children after their parent.
    QStringList lines;
    auto* tree = dialog->findChild<QTreeWidget*>("infoTree");
    // Held in a std::function so the lambda can call itself for child items.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        lines << item->text(0) + ": " + item->text(1);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; tree != nullptr && i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    return lines;
}

// Filled inside the dialog handler and read after the dialog closes; the defaults are false and
// zero, so a handler that never ran leaves values that fail the checks.
struct Seen {
    bool loaded = false;
    int pictures = 0;
    bool pixmap = false;
    QStringList lines;
    QString state;
    QString pictureState;
};

// Waits for the window to read the device and show two pictures, switching to the
// last channel in between when there are several.
void Observe(Seen& seen)
{
    test::WhenModal<QDialog>([&seen](QDialog* dialog) {
        auto* view = dynamic_cast<CQuickViewDlg*>(dialog);
        // Only the loaded result is kept; the picture waits below are not checked directly, and
        // the count is read afterwards instead.
        seen.loaded = test::WaitUntil([&] { return view->Loaded(); });
        test::WaitUntil([&] { return view->PicturesShown() >= 1; });
        // The channel is changed after the first picture, so the second one is counted after the
        // switch to the last channel.
        if (auto* channel = dialog->findChild<QComboBox*>("channelChoice"); channel->count() > 1)
            channel->setCurrentIndex(channel->count() - 1);
        test::WaitUntil([&] { return view->PicturesShown() >= 2; });
        seen.pictures = view->PicturesShown();
        const QLabel* picture = dialog->findChild<QLabel*>("picture");
        seen.pixmap = !picture->pixmap().isNull();
        seen.lines = TreeLines(dialog);
        seen.state = test::TextOf(dialog, "stateLabel");
        seen.pictureState = test::TextOf(dialog, "pictureState");
        // Rejecting closes the dialog, which lets Open_QuickView return to the test.
        dialog->reject();
    });
}

class QuickViewWindow : public testing::Test {
protected:
    void SetUp() override
    {
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:07:01", "VekModel", Loopback(block_, 1),
                                   {{"model", "VKS-2104"}, {"camera_type", "Server"}}),
                test::OnvifCamera("0A:4B:10:12:07:02", Loopback(block_, 2)),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
};

TEST_F(QuickViewWindow, ShowsAMakerDevicesChannelsPortsAndARefreshingPicture)
{
    Seen seen;
    Observe(seen);
    const std::string address = "http://" + Loopback(block_, 1) + ":8080/config.txt";
    // Maker kind with the config.txt address and the full model list path, so the model line can
    // carry the descriptive name.
    Open_QuickView(address.c_str(), "admin", "qilto", kQuickViewKindMaker, kModelList.c_str());
    EXPECT_TRUE(seen.loaded);
    EXPECT_GE(seen.pictures, 2);
    EXPECT_TRUE(seen.pixmap);
    EXPECT_TRUE(seen.lines.contains("Model: 4-channel video server (VKS-2104)")) << seen.lines.join("|").toStdString();
    // A channel line has an empty value column; its streams are child lines such as the "Stream 1"
    // entry below.
    EXPECT_TRUE(seen.lines.contains("Channel 4: ")) << seen.lines.join("|").toStdString();
    EXPECT_TRUE(seen.lines.contains("Stream 1: H264, 1920x1080")) << seen.lines.join("|").toStdString();
    EXPECT_TRUE(seen.lines.contains("HTTP: 8080")) << seen.lines.join("|").toStdString();
    // Only the prefix is fixed: the picture size, then "updated" followed by text that varies.
    EXPECT_TRUE(seen.pictureState.startsWith("320 x 180, updated")) << seen.pictureState.toStdString();
}

TEST_F(QuickViewWindow, ShowsAnOnvifDevicesProfilesAndSnapshot)
{
    Seen seen;
    Observe(seen);
    const std::string address = "http://" + Loopback(block_, 2) + ":8080/onvif/device_service";
    Open_QuickView(address.c_str(), "admin", "qilto", kQuickViewKindOnvif, "ModelList.xml");
    EXPECT_TRUE(seen.loaded);
    EXPECT_GE(seen.pictures, 2);
    EXPECT_TRUE(seen.lines.contains("Manufacturer: Other")) << seen.lines.join("|").toStdString();
    // An ONVIF profile line joins codec, resolution and the frame rate and bit rate detail after
    // the profile name.
    EXPECT_TRUE(seen.lines.contains("mainStream: H264, 1920x1080, 25 fps, 4096 kbit/s"))
        << seen.lines.join("|").toStdString();
}

TEST_F(QuickViewWindow, ARefusedLoginIsSaidInTheWindow)
{
    QString state;
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        // This handler waits for the state label to mention a refusal rather than for loading,
        // then keeps the whole text.
        test::WaitUntil([&] { return test::TextOf(dialog, "stateLabel").contains("refused"); });
        state = test::TextOf(dialog, "stateLabel");
        dialog->reject();
    });
    const std::string address = "http://" + Loopback(block_, 1) + ":8080/config.txt";
    Open_QuickView(address.c_str(), "admin", "wrong", kQuickViewKindMaker, kModelList.c_str());
    EXPECT_EQ(state.toStdString(), "The device refused the login.");
}

TEST(QuickViewNothing, KindZeroOrNoAddressSaysThereIsNothingToShow)
{
    struct Case {
        const char* address;
        std::uint32_t kind;
    };
    // Three ways to have nothing to show: an empty address, kind none with an address, and a null
    // address with the ONVIF kind.
    for (const Case& c : {Case{"", kQuickViewKindMaker}, Case{"http://127.0.0.1:1/config.txt", kQuickViewKindNone},
                          Case{nullptr, kQuickViewKindOnvif}}) {
        QString text;
        test::WhenModal<QDialog>([&](QDialog* dialog) {
            // qobject_cast gives null for any dialog that is not a message box, leaving text empty
            // so the check fails.
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                text = box->text();
            dialog->reject();
        });
        Open_QuickView(c.address, "admin", "x", c.kind, "ModelList.xml");
        EXPECT_TRUE(text.contains("nothing to show")) << text.toStdString();
    }
}

}  // namespace
}  // namespace orvane
