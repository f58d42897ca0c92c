/*
 * Sets up the Qt side of a test run. A gtest global environment creates one QApplication before
 * the first test, defaulting to the offscreen platform, and installs a WaitUntil turn that handles
 * events only on the application's thread. TearDown removes that turn before destroying the
 * application. The free helpers find a dialog's child widgets by object name to process events,
 * click, fill in or read them.
 */
#include "GuiTest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

namespace orvane::test {

namespace {

// One application object for the whole run (Qt allows one a process), made before the
// first test.
class OffscreenApplication final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        SetWaitTurn([] {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
            return true;
        });
    }
    void TearDown() override
    {
        // Cleared first, so no WaitUntil turn can reach the application after it is destroyed.
        SetWaitTurn(nullptr);
        app_.reset();
    }

private:
    int argc_ = 1;
    // QApplication keeps references to argc and argv, so both are members that live as long as
    // app_.
    char name_[16] = "orvane_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kOffscreenApplication =
    ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

}  // namespace

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

bool Click(QDialog* dialog, const char* objectName)
{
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
        // setText does not emit editingFinished, so it is emitted here as if the user had left the
        // field.
        emit edit->editingFinished();
        return true;
    }
    if (auto* combo = dialog->findChild<QComboBox*>(objectName)) {
        combo->setCurrentText(text);
        return true;
    }
    return false;
}

QString TextOf(QDialog* dialog, const char* objectName)
{
    if (auto* label = dialog->findChild<QLabel*>(objectName))
        return label->text();
    if (auto* edit = dialog->findChild<QLineEdit*>(objectName))
        return edit->text();
    return {};
}

}  // namespace orvane::test
