/*
 * Tests the text progress bar's value logic (range, position clamping, step wrap-around, marquee
 * movement) and its painting, by grabbing the widget into an image and reading pixel colours. The
 * fixture gives each test a 200 by 24 bar with fixed bar and background colours, so pixel checks
 * compare exact RGB values. Marquee mode widens the upper limit by the marquee size and moves the
 * position either by its timer or by explicit MarqueeTick calls.
 */
#include "dialogs/CTextProgressCtrl.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include "GuiTest.h"

namespace orvane {
namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kGreen = 0x00FF00;

QRgb Pixel(const QImage& image, int x, int y)
{
    // Masks off alpha so that grabbed pixels compare equal to the 24-bit colour constants.
    return image.pixel(x, y) & 0x00FFFFFFu;
}

// Counts pixels of `rgb` in the columns [from, to) of `image`.
int CountColumns(const QImage& image, int from, int to, std::uint32_t rgb)
{
    int count = 0;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            count += Pixel(image, x, y) == rgb ? 1 : 0;
    return count;
}

class ProgressBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar_.resize(200, 24);
        bar_.SetBarColor(kRed);
        bar_.SetBkColor(kBlue);
    }
    QImage Paint() { return bar_.grab().toImage(); }

    CTextProgressCtrl bar_;
};

TEST_F(ProgressBar, PositionIsClampedToTheRangeAndToTheMarqueeLimit)
{
    EXPECT_EQ(bar_.GetPos(), 0);
    // The default range is 0 to 100, so 250 clamps to 100 and -5 clamps to 0. SetPos and OffsetPos
    // return the position from before the change.
    EXPECT_EQ(bar_.SetPos(250), 0);
    EXPECT_EQ(bar_.GetPos(), 100);
    EXPECT_EQ(bar_.SetPos(-5), 100);
    EXPECT_EQ(bar_.GetPos(), 0);
    EXPECT_EQ(bar_.OffsetPos(30), 0);
    EXPECT_EQ(bar_.GetPos(), 30);

    // Marquee mode raises the upper limit by the marquee size: 120 here, and 150 after
    // SetMarqueeSize(50). Leaving marquee mode restores the range's 100.
    bar_.SetMarquee(true, 100000);
    EXPECT_EQ(bar_.UpperLimit(), 120);
    bar_.SetPos(250);
    EXPECT_EQ(bar_.GetPos(), 120);
    bar_.SetMarqueeSize(50);
    EXPECT_EQ(bar_.UpperLimit(), 150);
    bar_.SetMarquee(false, 0);
    EXPECT_EQ(bar_.UpperLimit(), 100);
}

TEST_F(ProgressBar, StepWrapsAroundIntoTheRange)
{
    EXPECT_EQ(bar_.SetStep(7), 10);  // answers the previous step
    EXPECT_EQ(bar_.SetStep(7), 7);
    struct Case {
        int position, step, expected;
    };
    // A step that leaves the range wraps around by the range's width: 95 + 10 gives 5 and 5 - 10
    // gives 95, while landing exactly on 100 (90 + 10) stays there. StepIt returns the old
    // position.
    for (const Case& c : {Case{95, 10, 5}, Case{5, -10, 95}, Case{0, 10, 10}, Case{90, 10, 100}, Case{100, 0, 100}}) {
        bar_.SetPos(c.position);
        bar_.SetStep(c.step);
        EXPECT_EQ(bar_.StepIt(), c.position);
        EXPECT_EQ(bar_.GetPos(), c.expected) << c.position << " + " << c.step;
    }
}

TEST_F(ProgressBar, RangeSettersAnswerThePreviousBoundsPacked)
{
    // SetRange16 packs the upper bound into the high 16 bits and the lower bound into the low 16.
    // It returns the previous range in the same packing, so 0 to 100 gives 100 << 16.
    EXPECT_EQ(bar_.SetRange16((200u << 16) | 10u), 100u << 16);
    std::pair<int, int> range;
    EXPECT_EQ(bar_.GetRangeLimit(true, &range), 10);
    EXPECT_EQ(bar_.GetRangeLimit(false), 200);
    EXPECT_EQ(range, std::make_pair(10, 200));
    // SetRange32 accepts bounds beyond 16 bits and still returns the previous range packed.
    EXPECT_EQ(bar_.SetRange32(-5, 70000), (200u << 16) | 10u);
    EXPECT_EQ(bar_.GetRangeLimit(true), -5);
    EXPECT_EQ(bar_.GetRangeLimit(false), 70000);
}

TEST_F(ProgressBar, DefaultColoursFollowThePalette)
{
    CTextProgressCtrl plain;
    QPalette palette = plain.palette();
    palette.setColor(QPalette::Highlight, QColor(1, 2, 3));
    palette.setColor(QPalette::Button, QColor(4, 5, 6));
    palette.setColor(QPalette::WindowText, QColor(7, 8, 9));
    palette.setColor(QPalette::Base, QColor(10, 11, 12));
    plain.setPalette(palette);
    // Until a colour is set, each getter reads it from the palette: bar from Highlight, background
    // from Button, text from WindowText and text background from Base.
    EXPECT_EQ(plain.GetBarColor(), QColor(1, 2, 3));
    EXPECT_EQ(plain.GetBkColor(), QColor(4, 5, 6));
    EXPECT_EQ(plain.GetTextColor(), QColor(7, 8, 9));
    EXPECT_EQ(plain.GetTextBkColor(), QColor(10, 11, 12));

    // kDefaultColor marks an unset colour. Setting green returns it as the old value, and setting
    // kDefaultColor again makes the text colour follow palette changes once more.
    EXPECT_EQ(plain.SetTextColor(kGreen), CTextProgressCtrl::kDefaultColor);
    EXPECT_EQ(plain.GetTextColor(), QColor(0, 255, 0));
    EXPECT_EQ(plain.SetTextColor(CTextProgressCtrl::kDefaultColor), kGreen);
    palette.setColor(QPalette::WindowText, QColor(20, 21, 22));
    plain.setPalette(palette);
    EXPECT_EQ(plain.GetTextColor(), QColor(20, 21, 22));
}

TEST_F(ProgressBar, TextIsTheWindowTextFollowedByThePercentage)
{
    bar_.SetWindowText(QStringLiteral("Try load update file."));
    bar_.SetPos(40);
    EXPECT_EQ(bar_.DisplayText(), QStringLiteral("Try load update file.40%"));
    bar_.SetRange32(0, 3);
    bar_.SetPos(2);
    // With range 0 to 3 and position 2, the share is 66.7 percent, shown as 67 and appended with
    // no separator.
    EXPECT_EQ(bar_.DisplayText(), QStringLiteral("Try load update file.67%"));  // rounded
    EXPECT_EQ(bar_.SetShowPercent(0), 1);
    EXPECT_EQ(bar_.DisplayText(), QStringLiteral("Try load update file."));
    bar_.SetShowPercent(1);
    bar_.SetMarquee(true, 100000);
    // In marquee mode the percentage is left off even while it is enabled.
    EXPECT_EQ(bar_.DisplayText(), QStringLiteral("Try load update file."));
}

TEST_F(ProgressBar, PaintsTheFilledPartInTheBarColour)
{
    bar_.SetPos(40);
    const QImage image = Paint();
    // Inside the one-pixel edge the bar is 198 pixels long; 40 % of it is 79.
    EXPECT_EQ(Pixel(image, 1, 12), kRed);
    EXPECT_EQ(Pixel(image, 79, 12), kRed);
    EXPECT_EQ(Pixel(image, 80, 12), kBlue);
    EXPECT_EQ(Pixel(image, 198, 12), kBlue);
    EXPECT_NE(Pixel(image, 0, 12), kRed);  // the edge
}

TEST_F(ProgressBar, VerticalBarFillsFromTheBottom)
{
    bar_.resize(24, 200);
    bar_.SetVertical(true);
    bar_.SetPos(25);
    const QImage image = Paint();
    // The vertical bar fills upwards: 25 % of the 198 inner pixels is about 50, so y 150 is inside
    // the fill and y 100 is not.
    EXPECT_EQ(Pixel(image, 12, 198), kRed);
    EXPECT_EQ(Pixel(image, 12, 150), kRed);
    EXPECT_EQ(Pixel(image, 12, 100), kBlue);
    EXPECT_EQ(Pixel(image, 12, 1), kBlue);
}

TEST_F(ProgressBar, MarqueeBlockEndsAtThePositionWithEmptyPartsOnBothSides)
{
    bar_.SetMarquee(true, 100000);
    bar_.SetPos(60);
    const QImage image = Paint();
    // Ends at 1 + 118, starts (198 * 20 + 50) / 100 = 40 pixels before that.
    EXPECT_EQ(Pixel(image, 60, 12), kBlue);
    EXPECT_EQ(Pixel(image, 80, 12), kRed);
    EXPECT_EQ(Pixel(image, 118, 12), kRed);
    EXPECT_EQ(Pixel(image, 150, 12), kBlue);
}

TEST_F(ProgressBar, TextTakesTheOtherColourOverTheFilledPart)
{
    QFont font = bar_.font();
    font.setPixelSize(18);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    bar_.setFont(font);
    bar_.resize(300, 30);
    bar_.SetTextColor(kGreen);
    bar_.SetTextBkColor(kYellow);
    bar_.SetShowPercent(0);
    bar_.SetWindowText(QStringLiteral("MMMMMMMMMMMMMMMM"));
    bar_.SetPos(50);
    const QImage image = Paint();
    // The fill ends halfway along the 298 inner pixels, at 1 + 149. Text to the left of it uses
    // the text background colour (yellow) and text to the right the text colour (green), and
    // neither colour crosses over.
    const int middle = 1 + 149;
    EXPECT_GT(CountColumns(image, 0, middle, kYellow), 20);
    EXPECT_EQ(CountColumns(image, 0, middle, kGreen), 0);
    EXPECT_GT(CountColumns(image, middle, 300, kGreen), 20);
    EXPECT_EQ(CountColumns(image, middle, 300, kYellow), 0);
}

TEST_F(ProgressBar, MarqueeBouncesBetweenTheEndsEachBarOnItsOwn)
{
    CTextProgressCtrl other;
    other.SetMarquee(true, 100000);
    other.SetPos(50);
    bar_.SetMarquee(true, 100000);

    bar_.SetPos(119);
    // MarqueeTick moves one unit at a time and reverses at 120 and at 0. Each bar keeps its own
    // direction: the other bar still rises from 50.
    bar_.MarqueeTick();
    EXPECT_EQ(bar_.GetPos(), 120);
    bar_.MarqueeTick();  // turns at the upper limit
    EXPECT_EQ(bar_.GetPos(), 119);
    other.MarqueeTick();  // the other bar still moves its own way
    EXPECT_EQ(other.GetPos(), 51);

    bar_.SetPos(1);
    bar_.MarqueeTick();
    EXPECT_EQ(bar_.GetPos(), 0);
    bar_.MarqueeTick();  // and at the lower bound
    EXPECT_EQ(bar_.GetPos(), 1);
}

TEST_F(ProgressBar, MarqueeTimerMovesTheBlock)
{
    // A 5 ms interval runs the marquee through the event loop until three moves are seen or 20
    // seconds pass. After SetMarquee(false), no further tick changes the position.
    bar_.SetMarquee(true, 5);
    QElapsedTimer clock;
    clock.start();
    while (bar_.GetPos() < 3 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(bar_.GetPos(), 3);
    bar_.SetMarquee(false, 0);
    const int stopped = bar_.GetPos();
    QTest::qWait(30);
    EXPECT_EQ(bar_.GetPos(), stopped);
}

}  // namespace
}  // namespace orvane
