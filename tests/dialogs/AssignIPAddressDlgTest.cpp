/*
 * Tests drive the assign-IP dialog through its widgets with simulated keys, clicks and pastes,
 * then check both the widget text and the AssignIPDialogModel the dialog writes into. Each test
 * builds a fresh model from Camera()'s input, a RecordingPrompts that captures messages, and the
 * dialog over both. On OK the dialog either writes the range back and accepts, or reports through
 * the prompts and stays open. The helpers TypeOctet, Play, ClickAndType and TypeIntoFocus differ
 * in how they set focus and selection before typing, which matters because entering a field afresh
 * selects the whole address. One test goes through CommandPrompts instead and answers real modal
 * boxes with WhenModal.
 */
#include "dialogs/CAssignIPAddressDlg.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "GuiTest.h"
#include "commands/AssignIPDialogModel.h"
#include "dialogs/CommandPrompts.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/IPv4AddressEdit.h"

namespace orvane {
namespace {

using test::WhenModal;

// Records messages instead of showing them; the other prompts are not used here.
class RecordingPrompts final : public ICommandPrompts {
public:
    // Each of the prompts other than ShowMessage returns the refusing answer, false or kButtonNo.
    bool ShowAssignIPDialog(AssignIPDialogModel&) override { return false; }
    int ConfirmMaintenance(const MaintenanceQuestion&) override { return kButtonNo; }
    bool ShowLoginDialog(std::string&, std::string&, const LoginRequest&) override { return false; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    // Every text passed to ShowMessage, in call order; tests compare it to an exact vector, or
    // check that it is empty, to tell whether OK was refused with a message.
    std::vector<std::string> messages;
};

AssignIPDialogInput Camera(DeviceStatus status = DeviceStatus::Connected, bool knownFamily = true)
{
    AssignIPDialogInput input;
    input.modelText = "VN-D220";
    input.nameText = "lobby-cam";
    input.macText = "00:11:22:33:44:55";
    input.ipText = "192.168.0.20";
    input.checkStatus = status;
    input.knownFamily = knownFamily;
    return input;
}

// Replaces one number of an address field the way a user types it.
void TypeOctet(IPv4AddressEdit* field, int index, const QString& digits)
{
    QLineEdit* edit = field->OctetEdit(index);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, digits);
}

QString LabelText(QWidget* dialog, int id)
{
    // Labels are found by object name, the decimal text of their id constant. An absent label
    // yields "<missing>", so the comparison fails with a readable value instead of dereferencing
    // null.
    auto* label = dialog->findChild<QLabel*>(QString::number(id));
    return label != nullptr ? label->text() : QStringLiteral("<missing>");
}

TEST(AssignIPAddressDlg, ShowsTheDeviceAndItsAddressInBothFields)
{
    AssignIPDialogModel model(Camera());
    RecordingPrompts prompts;
    CAssignIPAddressDlg dialog(model, prompts);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Assign IP Address"));
    EXPECT_EQ(LabelText(&dialog, CAssignIPAddressDlg::kModelId), QStringLiteral("VN-D220"));
    EXPECT_EQ(LabelText(&dialog, CAssignIPAddressDlg::kNameId), QStringLiteral("lobby-cam"));
    EXPECT_EQ(LabelText(&dialog, CAssignIPAddressDlg::kMacId), QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(LabelText(&dialog, CAssignIPAddressDlg::kIpId), QStringLiteral("192.168.0.20"));
    EXPECT_EQ(dialog.StartField()->Text(), QStringLiteral("192.168.0.20"));
    EXPECT_EQ(dialog.EndField()->Text(), QStringLiteral("192.168.0.20"));
    EXPECT_EQ(dialog.DhcpBox()->text(), QStringLiteral("Obtain IP address via DHCP"));
    // The start field, end field and DHCP box must carry these fixed numeric object names; this
    // checks that finding them by name keeps working.
    EXPECT_NE(dialog.findChild<IPv4AddressEdit*>(QStringLiteral("1004")), nullptr);
    EXPECT_NE(dialog.findChild<IPv4AddressEdit*>(QStringLiteral("1017")), nullptr);
    EXPECT_NE(dialog.findChild<QCheckBox*>(QStringLiteral("1018")), nullptr);
}

TEST(AssignIPAddressDlg, DhcpBoxOnlyForAConnectedDeviceOfAKnownFamily)
{
    struct Case {
        DeviceStatus status;
        bool knownFamily;
        bool enabled;
    };
    // Only Connected with a known family enables the box. Every other status, and a Connected
    // device of an unknown family, leave it disabled.
    for (const Case& c : {Case{DeviceStatus::Connected, true, true}, Case{DeviceStatus::NeedLogin, true, false},
                          Case{DeviceStatus::ConnectionFailed, true, false},
                          Case{DeviceStatus::NotChecked, true, false}, Case{DeviceStatus::Connected, false, false}}) {
        AssignIPDialogModel model(Camera(c.status, c.knownFamily));
        RecordingPrompts prompts;
        CAssignIPAddressDlg dialog(model, prompts);
        EXPECT_EQ(dialog.DhcpBox()->isEnabled(), c.enabled)
            << "status " << static_cast<int>(c.status) << ", known family " << c.knownFamily;
        // A disabled box cannot be ticked by a click.
        QTest::mouseClick(dialog.DhcpBox(), Qt::LeftButton);
        // Dhcp() reads 1 after the click only where the box was enabled, so the model changes only
        // through an enabled box.
        EXPECT_EQ(model.Dhcp(), c.enabled ? 1 : 0);
    }
}

TEST(AssignIPAddressDlg, TickingDhcpDisablesTheAddressFields)
{
    AssignIPDialogModel model(Camera());
    RecordingPrompts prompts;
    CAssignIPAddressDlg dialog(model, prompts);
    dialog.show();
    EXPECT_TRUE(dialog.StartField()->isEnabled());
    QTest::mouseClick(dialog.DhcpBox(), Qt::LeftButton);
    // The click writes straight into the model and disables both address fields. The second click
    // below reverses both, so the fields follow the box's state rather than switching one way.
    EXPECT_EQ(model.Dhcp(), 1);
    EXPECT_FALSE(dialog.StartField()->isEnabled());
    EXPECT_FALSE(dialog.EndField()->isEnabled());
    QTest::mouseClick(dialog.DhcpBox(), Qt::LeftButton);
    EXPECT_EQ(model.Dhcp(), 0);
    EXPECT_TRUE(dialog.StartField()->isEnabled());
    EXPECT_TRUE(dialog.EndField()->isEnabled());
}

TEST(AssignIPAddressDlg, SecondFieldFollowsTheFirstAndKeepsItsLastNumber)
{
    AssignIPDialogModel model(Camera());
    RecordingPrompts prompts;
    CAssignIPAddressDlg dialog(model, prompts);
    dialog.show();
    // The end field's last number is set to 30 first, so the later change to the start field shows
    // that it is kept. Only the first three numbers are copied across, giving 192.168.7.30.
    TypeOctet(dialog.EndField(), 3, QStringLiteral("30"));
    TypeOctet(dialog.StartField(), 2, QStringLiteral("7"));
    EXPECT_EQ(dialog.StartField()->Text(), QStringLiteral("192.168.7.20"));
    EXPECT_EQ(dialog.EndField()->Text(), QStringLiteral("192.168.7.30"));
    TypeOctet(dialog.StartField(), 0, QStringLiteral("999"));  // above 255 becomes 255
    EXPECT_EQ(dialog.StartField()->Text(), QStringLiteral("255.168.7.20"));
    EXPECT_EQ(dialog.EndField()->Text(), QStringLiteral("255.168.7.30"));
}

TEST(AssignIPAddressDlg, OkAcceptsARangeRunningDownwards)
{
    AssignIPDialogModel model(Camera());
    RecordingPrompts prompts;
    CAssignIPAddressDlg dialog(model, prompts);
    dialog.show();
    TypeOctet(dialog.EndField(), 3, QStringLiteral("10"));
    DialogButton(&dialog, kIdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(model.Count(), 11);
    EXPECT_EQ(model.Step(), -1);
    // CurrentLast and EndLast hold the last numbers of the start and end addresses, 20 and 10,
    // matching the texts checked below.
    EXPECT_EQ(model.CurrentLast(), 20);
    EXPECT_EQ(model.EndLast(), 10);
    EXPECT_EQ(model.StartText(), "192.168.0.20");
    EXPECT_EQ(model.EndText(), "192.168.0.10");
}

TEST(AssignIPAddressDlg, DifferentNetworkPartsAreAnInvalidRangeAndTheDialogStaysOpen)
{
    AssignIPDialogInput input = Camera();
    // The start is 10.0.0.5. The end field then gets its third number set to 1, so its network
    // part 10.0.1 differs from the start's 10.0.0.
    input.ipText = "10.0.0.5";
    AssignIPDialogModel model(input);
    RecordingPrompts prompts;
    CAssignIPAddressDlg dialog(model, prompts);
    dialog.show();
    TypeOctet(dialog.EndField(), 2, QStringLiteral("1"));
    TypeOctet(dialog.EndField(), 3, QStringLiteral("9"));
    EXPECT_EQ(dialog.EndField()->Text(), QStringLiteral("10.0.1.9"));

    DialogButton(&dialog, kIdOk)->click();
    // A mismatched network part is refused with exactly one message; the dialog stays visible and
    // the model is not marked accepted.
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Invalid IP range"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(model.Accepted());

    // Typing in the first field brings the second back into its network.
    TypeOctet(dialog.StartField(), 3, QStringLiteral("5"));
    DialogButton(&dialog, kIdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(model.Count(), 5);
    EXPECT_EQ(model.Step(), 1);
}

TEST(AssignIPAddressDlg, ThroughThePromptsTheInvalidRangeIsAMessageBox)
{
    AssignIPDialogModel model(Camera());
    // The real prompts object, with no parent widget, shows the dialog modally, so every
    // interaction must be queued with WhenModal before the blocking call below.
    CommandPrompts prompts(nullptr);
    QString message;
    // This is registered before ShowAssignIPDialog blocks. The nested WhenModal is registered
    // before OK is clicked, because OK's message box runs its own modal loop and the click returns
    // only after that box is answered.
    WhenModal<CAssignIPAddressDlg>([&](CAssignIPAddressDlg* dialog) {
        // Changing the end's second number to 169 breaks the shared network part, so OK will be
        // refused.
        TypeOctet(dialog->EndField(), 1, QStringLiteral("169"));
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        DialogButton(dialog, kIdOk)->click();
        EXPECT_TRUE(dialog->isVisible());
        DialogButton(dialog, kIdCancel)->click();
    });
    // Cancel after the refusal makes ShowAssignIPDialog return false.
    EXPECT_FALSE(prompts.ShowAssignIPDialog(model));
    EXPECT_EQ(message, QStringLiteral("Invalid IP range"));

    AssignIPDialogModel unchanged(Camera());
    // An untouched dialog accepts at once, giving a range of one address.
    WhenModal<CAssignIPAddressDlg>([](CAssignIPAddressDlg* dialog) { DialogButton(dialog, kIdOk)->click(); });
    EXPECT_TRUE(prompts.ShowAssignIPDialog(unchanged));
    EXPECT_EQ(unchanged.Count(), 1);
}

// Plays `keys` into the dialog's first address field, starting with its first number
// selected (as Tab leaves it). Besides typed characters: <BS>, <DEL>, <LEFT>,
// <RIGHT>, <END3> (the cursor at the end of the fourth number), <PASTE:text> (Ctrl+V
// with that text on the clipboard).
void Play(CAssignIPAddressDlg& dialog, const std::string& keys)
{
    // Play starts on number 0 with it fully selected. Each later key goes to whichever widget has
    // focus, so the dialog's own focus moves (after three digits or a dot) decide where later keys
    // land.
    QLineEdit* first = dialog.StartField()->OctetEdit(0);
    first->setFocus();
    first->selectAll();
    for (std::size_t at = 0; at < keys.size();) {
        QWidget* target = dialog.focusWidget();
        if (keys[at] != '<') {
            QTest::keyClick(target, keys[at]);
            ++at;
            continue;
        }
        // A token runs to the next '>', so every '<' in keys needs a matching '>'.
        const std::size_t close = keys.find('>', at);
        const std::string token = keys.substr(at + 1, close - at - 1);
        at = close + 1;
        if (token == "BS") {
            QTest::keyClick(target, Qt::Key_Backspace);
        } else if (token == "DEL") {
            QTest::keyClick(target, Qt::Key_Delete);
        } else if (token == "LEFT") {
            QTest::keyClick(target, Qt::Key_Left);
        } else if (token == "RIGHT") {
            QTest::keyClick(target, Qt::Key_Right);
        } else if (token == "END3") {
            QLineEdit* last = dialog.StartField()->OctetEdit(3);
            last->setFocus();
            // END3 bypasses the keyboard: it focuses number 3 directly and puts the cursor after
            // its last digit, so the Backspaces that follow delete from the right.
            last->setCursorPosition(static_cast<int>(last->text().size()));
        } else if (token.rfind("PASTE:", 0) == 0) {
            // Everything after the "PASTE:" prefix, spaces included, becomes the clipboard text;
            // the platform's paste shortcut is then sent to the focused number.
            QApplication::clipboard()->setText(QString::fromStdString(token.substr(6)));
            QTest::keySequence(target, QKeySequence(QKeySequence::Paste));
        }
    }
}

TEST(AssignIPAddressDlg, TypingPastingAndEditingGiveExactlyTheAddress)
{
    // The field starts at the device's 192.168.0.20.
    const struct Case {
        const char* keys;
        const char* address;
    } cases[] = {
        {"127.10.0.51", "127.10.0.51"},  // a dot after three digits does not skip a number
        {"192.168.100.200", "192.168.100.200"},
        {"10.1.2.3", "10.1.2.3"},
        {"255.255.255.255", "255.255.255.255"},
        {"1.22.333", "1.22.255.20"},  // above 255 becomes 255
        {"<PASTE:127.10.0.51>", "127.10.0.51"},
        {"<PASTE: 10.0.0.7 >", "10.0.0.7"},
        {"<PASTE:300.1.1.1>", "192.168.0.20"},   // refused whole
        {"<PASTE:10.0.0.1.5>", "192.168.0.20"},  // five numbers: refused
        {"<PASTE:51>", "51.168.0.20"},           // digits go into the number
        {"<END3><BS><BS>51", "192.168.0.51"},
        {"<END3><BS><BS><BS><BS>1.2", "192.168.1.2"},  // Backspace crosses into the number before
        {"127<LEFT><LEFT><LEFT><LEFT>", "127.168.0.20"},
        {"12<RIGHT>5", "12.5.0.20"},
        {"<DEL>10.0.0.1", "10.0.0.1"},
    };
    for (const Case& c : cases) {
        AssignIPDialogModel model(Camera());
        RecordingPrompts prompts;
        CAssignIPAddressDlg dialog(model, prompts);
        dialog.show();
        Play(dialog, c.keys);
        EXPECT_EQ(dialog.StartField()->Text().toStdString(), c.address) << c.keys;
        // The second field follows the first's network part; OK takes what is shown.
        DialogButton(&dialog, kIdOk)->click();
        // OK must store exactly the shown start text, including where a paste was refused and the
        // field kept 192.168.0.20.
        EXPECT_EQ(model.StartText(), c.address) << c.keys;
    }
}

void ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    // The helper waits for the window to become active before clicks and focus changes. A failed
    // ASSERT returns only from this helper, not from the calling test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Types into whichever number has the focus, as the keyboard would.
void TypeIntoFocus(QWidget& window, const char* text)
{
    // The focus widget is looked up again for each character, since a dot moves focus to the next
    // number. With no focus widget, the keys go to the window itself.
    for (const char* c = text; *c != '\0'; ++c)
        QTest::keyClick(window.focusWidget() != nullptr ? window.focusWidget() : &window, *c);
}

// A click on the field's first number, then `text` typed.
void ClickAndType(QWidget& dialog, IPv4AddressEdit* field, const char* text)
{
    QLineEdit* first = field->OctetEdit(0);
    // A single click at the centre of number 0. When the field was not focused, this selects the
    // whole address, so the typed text replaces it.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    TypeIntoFocus(dialog, text);
}

// A click into a field showing an address, or Tab into it, selects the whole address:
// what is typed then replaces it (it used to land in the number clicked, and "10.99.200.1"
// typed after a click on 192.168.0.20 gave the public address 192.99.200.1).
TEST(AssignIPAddressDlg, TypingAfterAClickOrTabReplacesTheWholeAddress)
{
    struct Case {
        const char* how;
        int octet;  // clicked; -1: Tab from the check box
    };
    for (const Case& c :
         {Case{"click on the first number", 0}, Case{"click on the third number", 2}, Case{"Tab into the field", -1}}) {
        SCOPED_TRACE(c.how);
        AssignIPDialogModel model(Camera());
        RecordingPrompts prompts;
        CAssignIPAddressDlg dialog(model, prompts);
        ShowActive(dialog);
        if (c.octet >= 0) {
            QLineEdit* edit = dialog.StartField()->OctetEdit(c.octet);
            QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        } else {
            dialog.DhcpBox()->setFocus();
            QTest::keyClick(dialog.DhcpBox(), Qt::Key_Tab);
        }
        TypeIntoFocus(dialog, "10.99.200.1");
        EXPECT_EQ(dialog.StartField()->Text(), QStringLiteral("10.99.200.1"));
        EXPECT_EQ(dialog.EndField()->Text(), QStringLiteral("10.99.200.20"));  // the network part follows
    }
    // A second click places the cursor, as in any field.
    AssignIPDialogModel model(Camera());
    RecordingPrompts prompts;
    CAssignIPAddressDlg dialog(model, prompts);
    ShowActive(dialog);
    QLineEdit* last = dialog.StartField()->OctetEdit(3);
    QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
    // The second click, near the right edge of the last number, only places the cursor after 20.
    // Backspace removes the 0, and 5 then gives 25.
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() - 2, last->height() / 2));
    QTest::keyClick(last, Qt::Key_Backspace);
    QTest::keyClicks(last, QStringLiteral("5"));
    EXPECT_EQ(dialog.StartField()->Text(), QStringLiteral("192.168.0.25"));
}

TEST(AssignIPAddressDlg, ShowsEverySelectedDeviceOldAndNewAndWhyOkRefuses)
{
    // Builds devices that differ only in MAC and address. All of them share a mask and a gateway
    // that lie outside the subnet passed to FromSelection below.
    auto device = [](const char* mac, const char* ip) {
        DeviceCommonInfo d;
        d.SetMAC(mac);
        d.ModelName = "VKC-1300";
        d.ModelType = "VekModel";
        d.Addresses[DeviceCommonInfo::IP] = ip;
        d.Details.SubnetMask = "255.255.255.0";
        d.Details.Gateway = "192.168.0.1";
        return d;
    };
    const DeviceList selected{device("02:A7:F1:00:00:01", "192.168.0.64"), device("02:A7:F1:00:00:02", "192.168.0.65"),
                              device("02:A7:F1:00:00:03", "192.168.0.66")};
    AssignIPDialogModel model(
        AssignIPDialogInput::FromSelection(selected, {}, {{0x0A63FFFEu /* 10.99.255.254 */, 0xFFFF0000u}}));
    RecordingPrompts prompts;
    CAssignIPAddressDlg dialog(model, prompts);
    ShowActive(dialog);
    EXPECT_EQ(dialog.NetmaskField()->Text(), QStringLiteral("255.255.0.0"));  // the laptop's subnet
    EXPECT_TRUE(dialog.GatewayField()->IsBlank());                            // the devices' own is off that subnet
    ClickAndType(dialog, dialog.StartField(), "10.99.200.1");
    dialog.EndField()->OctetEdit(3)->setFocus();
    dialog.EndField()->OctetEdit(3)->selectAll();
    QTest::keyClicks(dialog.EndField()->OctetEdit(3), QStringLiteral("3"));

    EXPECT_EQ(dialog.PreviewSummary()->text(), QStringLiteral("3 devices selected: 3 get new addresses."));
    QTableWidget* table = dialog.PreviewTable();
    // One row per device: column 0 names it, and columns 1 to 3 show address, mask and gateway,
    // with an arrow only where a value changes.
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("VKC-1300 02:A7:F1:00:00:01"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("192.168.0.64 \u2192 10.99.200.1"));
    EXPECT_EQ(table->item(2, 1)->text(), QStringLiteral("192.168.0.66 \u2192 10.99.200.3"));
    EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("255.255.255.0 \u2192 255.255.0.0"));
    EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("192.168.0.1"));  // kept

    // A gateway off the new subnet: OK says so under the gateway and stays open.
    ClickAndType(dialog, dialog.GatewayField(), "192.168.0.1");
    EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("192.168.0.1"));
    DialogButton(&dialog, kIdOk)->click();
    EXPECT_TRUE(dialog.isVisible());
    // The refusal appears only in problem label 2, not in label 0 and not as a prompt message.
    EXPECT_FALSE(dialog.ProblemLabel(0)->isVisible());
    EXPECT_TRUE(dialog.ProblemLabel(2)->isVisible());
    EXPECT_EQ(dialog.ProblemLabel(2)->text(),
              QStringLiteral("the gateway 192.168.0.1 is outside the device's subnet 10.99.0.0/16"));
    EXPECT_TRUE(prompts.messages.empty());

    dialog.NetmaskField()->OctetEdit(0)->setFocus();  // away from the field: the click selects it whole
    ClickAndType(dialog, dialog.GatewayField(), "10.99.255.1");
    EXPECT_FALSE(dialog.ProblemLabel(2)->isVisible());
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("192.168.0.1 \u2192 10.99.255.1"));
    DialogButton(&dialog, kIdOk)->click();
    EXPECT_FALSE(dialog.isVisible());
    // Once OK accepts, the dialog closes and the model holds the typed gateway and the mask from
    // the field.
    EXPECT_EQ(model.Gateway(), "10.99.255.1");
    EXPECT_EQ(model.Netmask(), "255.255.0.0");
}

}  // namespace
}  // namespace orvane
