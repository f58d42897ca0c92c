#pragma once

// The Qt side of the widget tests. Linking the GUI support (orvane_test_support_gui)
// gives the test executable one QApplication on the offscreen platform (unless
// QT_QPA_PLATFORM names another) for the whole run, and makes WaitUntil (WaitUntil.h)
// handle events while it waits on the GUI thread. Here: handling the events waiting
// now, driving modal dialogs from inside their own event loops, and readable QStrings
// in failures.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>

#include "WaitUntil.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    return out << text.toStdString();
}

namespace orvane::test {

// Handles the events waiting now (posted device notifications included).
void ProcessEvents();

// Whether a test fails when the dialog it waits for never shows.
enum class Modal { Required, Optional };

// Waits (inside whatever event loop runs) for the active modal widget to be a `T`,
// then calls `action` with it once; call it before the call that shows the dialog.
// After `limit` the wait ends; for a Required dialog with a test failure, and every
// open modal dialog is rejected, so a test never hangs.
template <typename T>
void WhenModal(std::function<void(T*)> action, std::chrono::milliseconds limit = std::chrono::seconds(20),
               Modal modal = Modal::Required)
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<std::chrono::milliseconds>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, waited, limit, modal] {
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(widget);
            return;
        }
        *waited += std::chrono::milliseconds(10);
        if (*waited >= limit) {
            timer->stop();
            timer->deleteLater();
            if (modal == Modal::Optional)
                return;
            ADD_FAILURE() << "the expected modal dialog did not show";
            for (int i = 0; i < 8; ++i)
                if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    open->reject();
        }
    });
    timer->start();
}

// Clicks the dialog's button with this object name; false when there is none or it is
// disabled.
bool Click(QDialog* dialog, const char* objectName);
// Sets the text of the line edit or combo box with this object name; false when there is none.
bool SetText(QDialog* dialog, const char* objectName, const QString& text);
// The text of the label or line edit with this object name; empty when there is none.
QString TextOf(QDialog* dialog, const char* objectName);

}  // namespace orvane::test
