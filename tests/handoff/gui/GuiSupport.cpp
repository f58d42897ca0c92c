/*
 * Gives the hand-off GUI tests one QApplication for the whole run and helpers that drive its
 * windows. A gtest global environment builds the application before the first test and destroys it
 * after the last. WaitUntil keeps events flowing while a test waits. WhenModal must be called
 * before the call that opens a modal dialog: it polls from a timer until the dialog is up, then
 * runs the test's steps inside that dialog's own event loop. Click, SetText and TextOf look
 * widgets up by object name.
 */
#include "GuiSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <memory>

namespace orvane::handoff_test {

namespace {

// gtest runs SetUp once before any test and TearDown once after all of them.
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The platform has to be chosen before QApplication is constructed, and a value already in
        // the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // argc and argv are members because QApplication keeps references to them, so they must
    // outlive the application.
    int argc_ = 1;
    char name_[32] = "orvane_handoff_gui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registration happens during static initialisation, so no test needs to call anything to get the
// application.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is checked once more after the deadline, so a condition that turns true at
        // the very end still counts as success.
        if (timer.elapsed() > timeout.count())
            return condition();
        // Events are handled for at most 20 ms, then a 5 ms sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void WhenModal(std::function<void(QDialog*)> drive, std::chrono::milliseconds timeout)
{
    // The timer's parent is the application, so it outlives this call. Its ticks are then handled
    // by the modal dialog's nested event loop.
    auto* poll = new QTimer(QCoreApplication::instance());
    // Shared so that every copy of the lambda reads the same start time.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, timeout, drive = std::move(drive)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The timer keeps polling every 20 ms until a modal dialog is active or the timeout
        // passes. Whichever comes first, it then stops and deletes itself, so drive runs at most
        // once.
        if (dialog == nullptr && started->elapsed() < timeout.count())
            return;
        poll->stop();
        poll->deleteLater();
        if (dialog != nullptr)
            drive(dialog);
    });
    poll->start(20);
}

bool Click(QDialog* dialog, const char* objectName)
{
    // findChild searches all descendants, so the button may sit inside nested layouts or group
    // boxes.
    auto* button = dialog->findChild<QAbstractButton*>(objectName);
    if (button == nullptr || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool SetText(QDialog* dialog, const char* objectName, const QString& text)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(objectName)) {
        edit->setText(text);
        // setText does not emit editingFinished, so it is emitted by hand for code that only
        // reacts on that signal.
        emit edit->editingFinished();
        return true;
    }
    if (auto* combo = dialog->findChild<QComboBox*>(objectName)) {
        // Returns true even when a non-editable combo has no item with this text.
        combo->setCurrentText(text);
        return true;
    }
    return false;
}

QString TextOf(QDialog* dialog, const char* objectName)
{
    // A label takes precedence over a line edit with the same name. An empty QString means neither
    // exists.
    if (auto* label = dialog->findChild<QLabel*>(objectName))
        return label->text();
    if (auto* edit = dialog->findChild<QLineEdit*>(objectName))
        return edit->text();
    return {};
}

}  // namespace orvane::handoff_test
