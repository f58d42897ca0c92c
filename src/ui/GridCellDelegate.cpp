/*
 * Paints the report grid's cells. Nothing is drawn here for a group row; cells needing icons,
 * check boxes, wrapping, focus, editing, right-to-left layout or another alignment go through Qt's
 * standard paint. Plain left-aligned cells are drawn from a cache of prepared QStaticText keyed by
 * text and width, so repainting a large grid does not lay out the same strings again.
 */
#include "ui/GridCellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include "ui/ReportGridModel.h"

namespace orvane {

GridCellDelegate::GridCellDelegate(const ReportGridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{
}

// The cache is emptied when the font changes or reaches kMostTexts entries. The reference returned
// points into the hash and is used at once, before the next call can clear or grow it.
const QStaticText& GridCellDelegate::ShapedText(const QString& text, int width, const QFont& font) const
{
    if (font != shapedFont_) {
        shaped_.clear();
        shapedFont_ = font;
    }
    TextKey key{text, width};
    if (auto it = shaped_.constFind(key); it != shaped_.cend())
        return *it;
    if (shaped_.size() >= kMostTexts)
        shaped_.clear();
    const QFontMetrics metrics(font);
    // Text is elided only when wider than the cell, so short text keeps its own string.
    QStaticText shaped(metrics.horizontalAdvance(text) > width ? metrics.elidedText(text, Qt::ElideRight, width)
                                                               : text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.prepare(QTransform(), font);
    return *shaped_.insert(key, shaped);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (model_.IsGroupRow(model_.DisplayRowOf(index)))
        return;
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    constexpr QStyleOptionViewItem::ViewItemFeatures kOther =
        QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::WrapText;
    // Any feature outside this plain case falls back to the base delegate so that its look stays
    // Qt's.
    const bool plain =
        (cell.features & kOther) == 0 && (cell.state & (QStyle::State_HasFocus | QStyle::State_Editing)) == 0 &&
        cell.direction == Qt::LeftToRight && cell.displayAlignment == (Qt::AlignLeft | Qt::AlignVCenter) &&
        cell.textElideMode == Qt::ElideRight;
    if (!plain) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = cell.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    painter->save();
    painter->setClipRect(cell.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    if (!cell.text.isEmpty()) {
        const QPalette::ColorGroup group = (cell.state & QStyle::State_Enabled) == 0  ? QPalette::Disabled
                                           : (cell.state & QStyle::State_Active) != 0 ? QPalette::Normal
                                                                                      : QPalette::Inactive;
        const bool selected = (cell.state & QStyle::State_Selected) != 0;
        painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // The margins and the centring Qt's style gives a cell's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetrics metrics(cell.font);
        // Vertical centring: for example, an area 24 pixels high and a font 16 high put the text
        // top 4 pixels below the area's top.
        const int top = area.top() + (area.height() - metrics.height()) / 2;
        painter->setFont(cell.font);
        painter->drawStaticText(QPointF(area.left(), top), ShapedText(cell.text, area.width(), cell.font));
    }
    painter->restore();
}

}  // namespace orvane
