#include "ui/ToolWindow.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

namespace orvane {

namespace {
const QColor kTop(180, 212, 254);
const QColor kBottom(169, 204, 239);
}  // namespace

ToolWindow::ToolWindow(QWidget* parent) : QWidget(parent)
{
    // The widget is drawn into Qt's back buffer and shown in one piece, so the
    // gradient never flickers behind the controls.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ToolWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, kTop);
    gradient.setColorAt(1, kBottom);
    painter.fillRect(rect(), gradient);
}

void ToolWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ToolWindow::WatchEscape(QWidget* child)
{
    child->installEventFilter(this);
    for (QWidget* grandChild : child->findChildren<QWidget*>())
        grandChild->installEventFilter(this);
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvane
