/*
 * Builds a toolbar row holding one drop-down of three search kinds and exposes its entry count and
 * selected row. The selection is a row index, which callers compare with the header's entry
 * constants.
 */
#include "ui/CToolSearchFilterWnd.h"

#include <QComboBox>
#include <QHBoxLayout>

namespace orvane {

CToolSearchFilterWnd::CToolSearchFilterWnd(QWidget* parent) : ToolWindow(parent), list_(new QComboBox(this))
{
    setObjectName(QStringLiteral("CToolSearchFilterWnd"));
    list_->setObjectName(QString::number(kListId));
    // This order must match kAllDevice, kIPDeviceOnly and kOnvifDeviceOnly, because the selection
    // is reported by position.
    list_->addItems(
        {QStringLiteral("All Device"), QStringLiteral("IP Device Only"), QStringLiteral("Onvif Device Only")});
    list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(list_);
    WatchEscape(list_);
}

int CToolSearchFilterWnd::EntryCount() const
{
    return list_->count();
}

int CToolSearchFilterWnd::CurrentSelection() const
{
    return list_->currentIndex();
}

void CToolSearchFilterWnd::SetCurrentSelection(int index)
{
    list_->setCurrentIndex(index);
}

}  // namespace orvane
