#pragma once

// Paints the device grid's cells.
//
// A page of the grid is some 40 rows of 9 cells, and Qt's item delegate lays out,
// shapes and elides every cell's text on every paint: most of a page's paint time.
// Plain text cells are drawn here from shaped text kept per distinct text and width,
// so a page that scrolls back into view, or a grid repainted while devices arrive,
// shapes only the texts it has not drawn before. Every other cell (icons, the focus,
// right-to-left or aligned otherwise) is drawn by Qt as before. Group rows draw
// nothing here: the grid draws their caption across the row.
//
// Threads: user-interface thread only.

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace orvane {

class ReportGridModel;

class GridCellDelegate final : public QStyledItemDelegate {
public:
    GridCellDelegate(const ReportGridModel& model, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many shaped texts are kept; a bound, not a figure to tune.
    static constexpr qsizetype kMostTexts = 4096;

private:
    struct TextKey {
        QString text;
        int width = 0;
        bool operator==(const TextKey&) const = default;
    };
    // QHash finds a key's hash by this name.
    friend size_t qHash(const TextKey& key, size_t seed)  // NOLINT(readability-identifier-naming)
    {
        return qHashMulti(seed, key.text, key.width);
    }

    // The cell's text elided to `width` and shaped in `font`.
    const QStaticText& ShapedText(const QString& text, int width, const QFont& font) const;

    const ReportGridModel& model_;
    mutable QHash<TextKey, QStaticText> shaped_;
    mutable QFont shapedFont_;
};

}  // namespace orvane
