#pragma once

// The widget tests' application object (offscreen platform) and helpers to answer
// modal dialogs from inside their own event loops.

#include <chrono>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <QString>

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

// Waits (inside whatever event loop runs) for the active modal widget to be a
// `T`, then calls `action` with it once. After `limit` the wait ends with a test
// failure and every open modal dialog is rejected, so a test never hangs.
template <typename T>
void WhenModal(std::function<void(T*)> action, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<std::chrono::milliseconds>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, waited, limit] {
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
            ADD_FAILURE() << "the expected modal dialog did not show";
            for (int i = 0; i < 8; ++i)
                if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    open->reject();
        }
    });
    timer->start();
}

}  // namespace orvane::test
