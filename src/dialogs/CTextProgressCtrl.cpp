/*
 * Draws a progress bar with a line of text laid across it, and keeps the classic control's range,
 * position and step arithmetic. Colours are stored as 0x00RRGGBB values or the kDefaultColor
 * sentinel, and the sentinel is looked up in the palette only when a colour is read or painted. In
 * marquee mode a QBasicTimer calls MarqueeTick, which moves the position one unit at a time
 * through SetPos. SetPos repaints at once; the other setters only schedule a paint. paintEvent
 * splits the bar into empty, filled and empty stretches, then draws the label once per stretch,
 * clipped, so each part of the text takes the colour of what lies under it.
 */
#include "dialogs/CTextProgressCtrl.h"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

namespace orvane {

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent)
{
    // The paint covers every pixel; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetWindowText(const QString& text)
{
    text_ = text;
    update();
}

QString CTextProgressCtrl::DisplayText() const
{
    QString text = text_;
    // The range check keeps the division away from zero. With range 0..200 at position 50 the
    // fraction is 0.25, so "25%" is appended to the text.
    if (showPercent_ != 0 && lower_ < upper_) {
        const double fraction = double(position_ - lower_) / double(upper_ - lower_);
        text += QString::number(static_cast<int>(std::lround(fraction * 100.0))) + QLatin1Char('%');
    }
    return text;
}

std::uint32_t CTextProgressCtrl::PackBounds(int lower, int upper)
{
    // Only the low 16 bits of each bound are kept. For example, lower 10 and upper 300 pack to
    // 0x012C000A.
    return (static_cast<std::uint32_t>(upper & 0xFFFF) << 16) | static_cast<std::uint32_t>(lower & 0xFFFF);
}

void CTextProgressCtrl::SetRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
    update();
}

std::uint32_t CTextProgressCtrl::SetRange16(std::uint32_t packedBounds)
{
    const std::uint32_t previous = PackBounds(lower_, upper_);
    // Neither half is sign-extended, so both bounds come out between 0 and 65535.
    SetRange(static_cast<int>(packedBounds & 0xFFFF), static_cast<int>(packedBounds >> 16));
    return previous;
}

std::uint32_t CTextProgressCtrl::SetRange32(int lower, int upper)
{
    const std::uint32_t previous = PackBounds(lower_, upper_);
    SetRange(lower, upper);
    return previous;
}

int CTextProgressCtrl::GetRangeLimit(bool lowerBound, std::pair<int, int>* range) const
{
    if (range != nullptr)
        *range = {lower_, upper_};
    return lowerBound ? lower_ : upper_;
}

int CTextProgressCtrl::UpperLimit() const
{
    if (!marquee_)
        return upper_;
    // In marquee mode the upper bound is scaled by (size + 100) / 100 and rounded. With upper 100
    // and size 20: (120 × 100 + 0.5) / 100 = 120.005, which truncates to 120.
    return static_cast<int>((double(marqueeSize_ + 100) * upper_ + 0.5) / 100.0);
}

int CTextProgressCtrl::SetPos(int position)
{
    const int previous = position_;
    // The max is applied last, so a lower bound above UpperLimit() wins. repaint() paints before
    // returning, where update() only schedules a paint.
    position_ = std::max(lower_, std::min(position, UpperLimit()));
    repaint();
    return previous;
}

int CTextProgressCtrl::OffsetPos(int delta)
{
    return SetPos(position_ + delta);
}

int CTextProgressCtrl::SetStep(int step)
{
    const int previous = step_;
    step_ = step;
    return previous;
}

int CTextProgressCtrl::StepIt()
{
    int next = position_ + step_;
    // The step wraps around only once. With range 0..100, position 95 and step 10, the sum 105
    // becomes 5; position 3 with step −10 gives −7, which becomes 93. A result still outside the
    // range is clamped by SetPos.
    if (next < lower_)
        next = upper_ - (lower_ - next);
    if (next > upper_)
        next = lower_ + (next - upper_);
    return SetPos(next);
}

std::uint32_t CTextProgressCtrl::StoreColor(std::uint32_t& field, std::uint32_t rgb)
{
    const std::uint32_t previous = field;
    field = rgb;
    update();
    return previous;
}

std::uint32_t CTextProgressCtrl::SetBarColor(std::uint32_t rgb)
{
    return StoreColor(barColor_, rgb);
}
std::uint32_t CTextProgressCtrl::SetBkColor(std::uint32_t rgb)
{
    return StoreColor(bkColor_, rgb);
}
std::uint32_t CTextProgressCtrl::SetTextColor(std::uint32_t rgb)
{
    return StoreColor(textColor_, rgb);
}
std::uint32_t CTextProgressCtrl::SetTextBkColor(std::uint32_t rgb)
{
    return StoreColor(textBkColor_, rgb);
}

QColor CTextProgressCtrl::Resolve(std::uint32_t stored, QPalette::ColorRole role) const
{
    // Only the exact sentinel means "follow the palette". Any other value loses its top byte
    // before it becomes a colour.
    return stored == kDefaultColor ? palette().color(role) : QColor::fromRgb(stored & 0x00FFFFFFu);
}

QColor CTextProgressCtrl::GetBarColor() const
{
    return Resolve(barColor_, QPalette::Highlight);
}
QColor CTextProgressCtrl::GetBkColor() const
{
    return Resolve(bkColor_, QPalette::Button);
}
QColor CTextProgressCtrl::GetTextColor() const
{
    return Resolve(textColor_, QPalette::WindowText);
}
QColor CTextProgressCtrl::GetTextBkColor() const
{
    return Resolve(textBkColor_, QPalette::Base);
}

int CTextProgressCtrl::SetShowPercent(int show)
{
    const int previous = showPercent_;
    showPercent_ = show;
    update();
    return previous;
}

int CTextProgressCtrl::SetTextAlign(int alignment)
{
    const int previous = alignment_;
    alignment_ = alignment;
    update();
    return previous;
}

void CTextProgressCtrl::SetMarqueeSize(int percent)
{
    marqueeSize_ = percent;
    update();
}

bool CTextProgressCtrl::SetMarquee(bool on, int intervalMs)
{
    // The percentage is switched off whether the marquee is being turned on or off.
    showPercent_ = 0;
    if (on) {
        marquee_ = true;
        // The interval is at least 1 ms. Starting a timer that is already running restarts it with
        // the new interval.
        marqueeTimer_.start(std::max(1, intervalMs), this);
    } else {
        marqueeTimer_.stop();
        marquee_ = false;
    }
    update();
    return on;
}

void CTextProgressCtrl::SetVertical(bool vertical)
{
    vertical_ = vertical;
    updateGeometry();
    update();
}

void CTextProgressCtrl::MarqueeTick()
{
    const int position = position_;
    // The direction flips before the move. At position 120 with UpperLimit() 120, the block turns
    // and steps to 119.
    if (direction_ > 0 && position >= UpperLimit())
        direction_ = -1;
    else if (direction_ < 0 && position <= lower_)
        direction_ = 1;
    SetPos(position + direction_);
}

void CTextProgressCtrl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == marqueeTimer_.timerId())
        MarqueeTick();
    else
        QWidget::timerEvent(event);
}

QSize CTextProgressCtrl::sizeHint() const
{
    // The height is one text line plus 6 pixels for the edge and some padding.
    const int line = fontMetrics().height() + 6;
    return vertical_ ? QSize(line, 160) : QSize(160, line);
}

void CTextProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // This fill covers every pixel, which WA_OpaquePaintEvent relies on. An empty or inverted
    // range shows nothing more than this fill.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (lower_ >= upper_)
        return;

    const QColor bar = GetBarColor();
    const QColor background = GetBkColor();
    const QColor text = GetTextColor();
    const QColor textOnBar = GetTextBkColor();

    // A flat sunken edge, one pixel wide; the bar lives inside it.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;

    // In marquee mode the position can pass upper_, so the fraction can exceed 1; end is clamped
    // to length below.
    const double fraction = double(position_ - lower_) / double(upper_ - lower_);
    const int length = vertical_ ? inner.height() : inner.width();
    // Along the bar: 0 is the start (left, or bottom when vertical).
    const int filledEnd = static_cast<int>(length * fraction);
    // The marquee block is length × size / 100 long, rounded. With length 200, size 20 and
    // fraction 0.5, the end is 100 and the start is 60. Once the end is clamped at length, the
    // start keeps rising, so the block slides off the bar.
    const int filledStart = marquee_ ? std::max(0, filledEnd - (length * marqueeSize_ + 50) / 100) : 0;
    const int end = std::clamp(filledEnd, 0, length);
    const int start = std::clamp(filledStart, 0, end);

    // A stretch [from, to) along the bar as a rectangle of the widget.
    auto part = [&](int from, int to) {
        if (vertical_)
            return QRect(inner.left(), inner.bottom() + 1 - to, inner.width(), to - from);
        return QRect(inner.left() + from, inner.top(), to - from, inner.height());
    };
    const QRect before = part(0, start);
    const QRect filled = part(start, end);
    const QRect after = part(end, length);
    if (!before.isEmpty())
        painter.fillRect(before, background);
    if (!filled.isEmpty())
        painter.fillRect(filled, bar);
    if (!after.isEmpty())
        painter.fillRect(after, background);

    const QString label = DisplayText();
    if (label.isEmpty())
        return;
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(label);

    auto drawText = [&](const QRect& clip, const QColor& color) {
        if (clip.isEmpty())
            return;
        painter.save();
        painter.setClipRect(clip);
        painter.setPen(color);
        if (vertical_) {
            // The baseline runs up the bar; the glyphs' ascent lies to its left.
            int y;
            switch (alignment_) {
            // When the bar is vertical, "left" puts the text at the bottom and "right" at the top.
            case kAlignLeft: y = inner.bottom() - 3; break;
            case kAlignRight: y = inner.top() + textWidth + 2; break;
            default: y = inner.top() + (inner.height() + textWidth) / 2; break;
            }
            // This centres the glyphs' height across the bar's width; after rotating by −90°, that
            // width runs across the text.
            const int x = inner.left() + (inner.width() + metrics.ascent() - metrics.descent()) / 2;
            painter.translate(x, y);
            painter.rotate(-90);
            painter.drawText(0, 0, label);
        } else {
            int x;
            switch (alignment_) {
            case kAlignLeft: x = inner.left() + 2; break;
            case kAlignRight: x = inner.right() - textWidth - 3; break;
            default: x = inner.left() + (inner.width() - textWidth) / 2; break;
            }
            const int y = inner.top() + (inner.height() + metrics.ascent() - metrics.descent()) / 2;
            painter.drawText(x, y, label);
        }
        painter.restore();
    };
    // A stretch before the block exists only in marquee mode; otherwise start is 0 and that
    // stretch is empty.
    if (marquee_)
        drawText(before, text);
    // Each drawing is clipped to its stretch, so a letter that straddles the bar's edge shows in
    // both colours.
    drawText(filled, textOnBar);
    drawText(after, text);
}

}  // namespace orvane
