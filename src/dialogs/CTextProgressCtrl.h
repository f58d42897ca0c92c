#pragma once

// A progress bar that paints itself with a line of text across the bar: its
// window text followed by the percentage done. The text is drawn in one colour
// over the filled part and in another over the empty part, so it stays readable
// while the bar passes under it. Besides the classic progress-bar operations
// (range, position, step with wrap-around) it has colours, alignment, a vertical
// mode and a bouncing marquee.
//
// Colours are 0x00RRGGBB values; kDefaultColor stands for "follow the palette"
// and is resolved each time it is read or painted (bar: highlight, background:
// button face, text: window text, text on the bar: the base colour).
//
// Threads: user-interface thread only.

#include <cstdint>
#include <utility>

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace orvane {

class CTextProgressCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint32_t kDefaultColor = 0xFF000000u;
    enum Alignment : int {
        kAlignLeft = 0,
        kAlignCenter = 1,
        kAlignRight = 2
    };  // left is bottom, right top when vertical

    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    // The text written across the bar (without the percentage).
    void SetWindowText(const QString& text);
    QString WindowText() const { return text_; }
    // What the bar shows: the window text, plus "<n>%" while show percent is on.
    QString DisplayText() const;

    // --- range and position; each returns what the classic control returns ---
    // Bounds packed as the 16-bit form takes them: lower in the low 16 bits, upper
    // in the high 16 bits. Returns the previous bounds packed the same way.
    std::uint32_t SetRange16(std::uint32_t packedBounds);
    std::uint32_t SetRange32(int lower, int upper);
    // The lower bound when `lowerBound` is set, else the upper; fills `range` too.
    int GetRangeLimit(bool lowerBound, std::pair<int, int>* range = nullptr) const;
    // Clamps to the lower bound and to UpperLimit(), repaints at once; returns the
    // previous position.
    int SetPos(int position);
    int GetPos() const { return position_; }
    int OffsetPos(int delta);
    int SetStep(int step);
    // Position plus step, wrapped around into the range; returns the previous position.
    int StepIt();
    // The highest position: the upper bound, or in marquee mode that much more
    // again as the marquee block is long, so the block can leave the bar.
    int UpperLimit() const;

    // --- colours: setters return the previous stored value (maybe kDefaultColor) ---
    std::uint32_t SetBarColor(std::uint32_t rgb);
    std::uint32_t SetBkColor(std::uint32_t rgb);
    std::uint32_t SetTextColor(std::uint32_t rgb);
    std::uint32_t SetTextBkColor(std::uint32_t rgb);  // the text over the filled part
    QColor GetBarColor() const;
    QColor GetBkColor() const;
    QColor GetTextColor() const;
    QColor GetTextBkColor() const;
    static std::uint32_t Rgb(const QColor& color) { return color.rgb() & 0x00FFFFFFu; }

    // --- text and modes ---
    int SetShowPercent(int show);  // returns the previous flag
    int SetTextAlign(int alignment);
    void SetMarqueeSize(int percent);
    int MarqueeSize() const { return marqueeSize_; }
    // Turns the marquee on (moving one unit every `intervalMs`) or off; either way
    // the percentage is no longer shown. Returns `on`.
    bool SetMarquee(bool on, int intervalMs);
    bool IsMarquee() const { return marquee_; }
    void SetVertical(bool vertical);
    bool IsVertical() const { return vertical_; }
    // One marquee tick: the block moves one unit and turns at either end.
    void MarqueeTick();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    std::uint32_t StoreColor(std::uint32_t& field, std::uint32_t rgb);
    QColor Resolve(std::uint32_t stored, QPalette::ColorRole role) const;
    void SetRange(int lower, int upper);
    static std::uint32_t PackBounds(int lower, int upper);

    QString text_;
    int showPercent_ = 1;
    std::uint32_t barColor_ = kDefaultColor;
    std::uint32_t bkColor_ = kDefaultColor;
    std::uint32_t textColor_ = kDefaultColor;
    std::uint32_t textBkColor_ = kDefaultColor;
    int alignment_ = kAlignCenter;
    int position_ = 0;
    int step_ = 10;
    int lower_ = 0;
    int upper_ = 100;
    int marqueeSize_ = 20;
    int direction_ = 1;  // of the marquee block; each bar bounces on its own
    bool marquee_ = false;
    bool vertical_ = false;
    QBasicTimer marqueeTimer_;
};

}  // namespace orvane
