#include "dialogs/GuiWait.h"

#include <thread>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace orvane {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

// Drops user input meant for any window but the allowed one. Installed on the
// application for as long as waits run (nested waits share it).
class InputGate final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsUserInput(event->type()))
            return false;
        QWidget* allowed = allowed_.data();
        if (allowed == nullptr)
            return true;
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return widget->window() != allowed;
        if (auto* window = qobject_cast<QWindow*>(watched))
            return window != allowed->windowHandle();
        return true;
    }

    QPointer<QWidget> allowed_;
};

InputGate* g_gate = nullptr;  // user-interface thread only
int g_depth = 0;

// Opens the gate's scope for one wait; the outer wait's allowed window comes back after.
class GateScope {
public:
    explicit GateScope(QWidget* allowed)
    {
        if (g_depth++ == 0) {
            g_gate = new InputGate;
            qApp->installEventFilter(g_gate);
        }
        outer_ = g_gate->allowed_;
        g_gate->allowed_ = allowed;
    }
    ~GateScope()
    {
        g_gate->allowed_ = outer_;
        if (--g_depth == 0) {
            qApp->removeEventFilter(g_gate);
            delete g_gate;
            g_gate = nullptr;
        }
    }
    GateScope(const GateScope&) = delete;
    GateScope& operator=(const GateScope&) = delete;

private:
    QPointer<QWidget> outer_;
};

}  // namespace

void GuiWait::Run(const std::function<void()>& work, QWidget* inputWindow)
{
    GateScope gate(inputWindow);
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued: the loop quits on its own thread, even when the work ends before exec.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

void GuiWait::Sleep(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return;
    GateScope gate(nullptr);
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

int GuiWait::Exec(QDialog& dialog)
{
    GateScope gate(&dialog);
    return dialog.exec();
}

bool GuiWait::Waiting()
{
    return g_depth > 0;
}

void GuiWait::AllowInput(QWidget* window)
{
    if (g_gate != nullptr)
        g_gate->allowed_ = window;
}

}  // namespace orvane
