// The filter tool windows: the IP range window's check box, Apply and octet rules,
// what reaches the frame, Escape, and the search-kind list.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "UiTestSupport.h"
#include "ui/CToolIPFilterWnd.h"
#include "ui/CToolSearchFilterWnd.h"
#include "dialogs/IPv4AddressEdit.h"
#include "views/FrameMessages.h"

namespace orvane::test {
namespace {

// Types into whichever octet has the focus, as the keyboard would.
void TypeIntoFocus(QWidget& window, const QString& text)
{
    // Each character goes to whichever widget has focus at that moment, so when the edit moves
    // focus to the next octet the following characters follow it; with no focus widget the window
    // itself gets the key.
    for (const QChar c : text) {
        QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
        QTest::keyClick(target, c.toLatin1());
    }
}

// Records each WM_IP_FILTER_CHANGED with what the frame reads at that moment.
class FilterFrame final : public IFrameMessages {
public:
    // Holds a reference to the fixture's window pointer; OnIPFilterChanged reads the check box and
    // both fields through it when the notification arrives, so each record shows what the frame
    // would see then.
    explicit FilterFrame(const CToolIPFilterWnd*& window) : window_(window) {}
    int OnShowModelDevices(const std::string&) override { return 0; }
    int OnShowAllDevices() override { return 0; }
    int OnShowOnvifDevices() override { return 0; }
    int OnShowGroupDevices(const std::string&, const DeviceList&) override { return 0; }
    int OnIPFilterChanged() override
    {
        seen.push_back(std::string(window_->IsIPFilterEnabled() ? "on " : "off ") + window_->FromText() + "~" +
                       window_->ToText());
        return 0;
    }
    std::vector<std::string> seen;

private:
    const CToolIPFilterWnd*& window_;
};

class IPFilterWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.SetFrame(&frame);
        window.show();
    }
    void Type(IPv4AddressEdit* field, const char* text)
    {
        // Focuses the first octet and types real keystrokes, so the edit's own focus moves and
        // value rules apply, unlike Fill, which sets both fields' text directly.
        field->OctetEdit(0)->setFocus();
        TypeIntoFocus(window, QString::fromLatin1(text));
    }
    void Fill(const char* from, const char* to)
    {
        window.FromField()->SetText(QString::fromLatin1(from));
        window.ToField()->SetText(QString::fromLatin1(to));
    }

    // Declaration order matters: the window, then the pointer to it, then the frame that refers to
    // that pointer, so each is built before the next one uses it.
    CToolIPFilterWnd window;
    const CToolIPFilterWnd* windowPointer = &window;
    FilterFrame frame{windowPointer};
};

TEST_F(IPFilterWindowTest, CheckBoxAndApplyTellTheFrame)
{
    EXPECT_FALSE(window.FromField()->isEnabled());
    EXPECT_FALSE(window.ApplyButton()->isEnabled());
    EXPECT_EQ(window.EnableBox()->objectName(), "1005");
    EXPECT_EQ(window.ApplyButton()->text(), "Apply");

    // Switched on with empty fields: Apply finds no range and tells nobody.
    window.EnableBox()->click();
    EXPECT_TRUE(window.IsIPFilterEnabled());
    EXPECT_TRUE(window.FromField()->isEnabled());
    EXPECT_TRUE(frame.seen.empty());

    Fill("192.168.0.10", "192.168.0.50");
    window.ApplyButton()->click();
    // Each click of the check box, off and then on again, notifies the frame with the current
    // range, which makes three records together with the Apply.
    window.EnableBox()->click();
    window.EnableBox()->click();
    EXPECT_EQ(frame.seen, std::vector<std::string>({"on 192.168.0.10~192.168.0.50", "off 192.168.0.10~192.168.0.50",
                                                    "on 192.168.0.10~192.168.0.50"}));
}

TEST_F(IPFilterWindowTest, AnIncompleteOrReversedRangeFallsBackToTheLastApplied)
{
    window.EnableBox()->click();
    Fill("10.0.0.1", "10.0.0.9");
    window.OnApply();
    ASSERT_EQ(frame.seen.size(), 1u);
    const struct {
        const char* from;
        const char* to;
    } bad[] = {{"192.168.0.100", "192.168.0.50"}, {"10.0.0.1", ""}, {"", "10.0.0.9"}};
    for (const auto& range : bad) {
        SCOPED_TRACE(std::string(range.from) + " ~ " + range.to);
        Fill(range.from, range.to);
        // Blanking the second octet of the end field also leaves the end incomplete in every bad
        // case, so none of them can pass as a range.
        window.ToField()->SetOctet(1, std::nullopt);  // one blank octet
        window.OnApply();
        EXPECT_EQ(frame.seen.size(), 1u);
        EXPECT_EQ(window.FromField()->Text(), "10.0.0.1");
        EXPECT_EQ(window.ToField()->Text(), "10.0.0.9");
    }
    // The same range with its end equal to its start is a range.
    Fill("10.0.0.7", "10.0.0.7");
    window.OnApply();
    EXPECT_EQ(frame.seen.back(), "on 10.0.0.7~10.0.0.7");
}

TEST_F(IPFilterWindowTest, TheEndOfTheRangeFollowsTheStart)
{
    window.EnableBox()->click();
    Type(window.FromField(), "192");
    EXPECT_EQ(window.ToField()->Text(), "192.0.0.0");
    TypeIntoFocus(window, QStringLiteral("168.1.20"));
    EXPECT_EQ(window.FromField()->Text(), "192.168.1.20");
    EXPECT_EQ(window.ToField()->Text(), "192.168.1.255");
    // A cleared octet changes nothing.
    window.FromField()->OctetEdit(2)->setFocus();
    window.FromField()->OctetEdit(2)->selectAll();
    QTest::keyClick(window.FromField()->OctetEdit(2), Qt::Key_Delete);
    EXPECT_EQ(window.ToField()->Text(), "192.168.1.255");
}

TEST(IPv4AddressEditTest, TypingMovesThroughTheOctetsAndClampsValues)
{
    IPv4AddressEdit field;
    field.show();
    field.OctetEdit(0)->setFocus();
    // The dot moves to the next octet, and the third octet takes 300, which the edit holds at 255;
    // the fourth octet stays blank.
    TypeIntoFocus(field, QStringLiteral("10.1.300"));
    std::uint32_t address = 0;
    EXPECT_EQ(field.GetAddress(address), 3);
    // The packed address puts the first octet in the highest byte: 10, 1, 255 and then the blank
    // as 0. SetAddress below uses the same order.
    EXPECT_EQ(address, 0x0A01FF00u) << "300 becomes 255; the blank octet reads 0";
    EXPECT_EQ(field.Text(), "10.1.255.");
    field.SetText(QStringLiteral("1.2.3"));
    EXPECT_TRUE(field.IsBlank()) << "anything but four octets clears the field";
    field.SetAddress(0xC0A80001u);
    EXPECT_EQ(field.Text(), "192.168.0.1");
}

// A parent that records the keys that reach it.
class KeyRecorder final : public QWidget {
public:
    std::vector<int> keys;

protected:
    // Records every key that reaches the parent; a key that a child window accepts never gets
    // here.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

TEST(ToolWindowTest, EscapeNeverLeavesTheWindow)
{
    KeyRecorder parent;
    auto* search = new CToolSearchFilterWnd(&parent);
    auto* ipFilter = new CToolIPFilterWnd(&parent);
    parent.show();
    QTest::keyClick(search->List(), Qt::Key_Escape);
    QTest::keyClick(ipFilter->FromField()->OctetEdit(1), Qt::Key_Escape);
    QTest::keyClick(ipFilter, Qt::Key_Escape);
    // An ordinary key must still reach the parent, which shows that the recorder works and that
    // only Escape is held back.
    QTest::keyClick(ipFilter, Qt::Key_A);
    EXPECT_EQ(parent.keys, std::vector<int>({Qt::Key_A}));
}

TEST(ToolWindowTest, SearchListOffersTheThreeKinds)
{
    CToolSearchFilterWnd window;
    ASSERT_EQ(window.EntryCount(), 3);
    EXPECT_EQ(window.List()->itemText(0), "All Device");
    EXPECT_EQ(window.List()->itemText(1), "IP Device Only");
    EXPECT_EQ(window.List()->itemText(2), "Onvif Device Only");
    EXPECT_EQ(window.List()->objectName(), "1010");
}

}  // namespace
}  // namespace orvane::test
