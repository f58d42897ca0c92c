#pragma once

#include <QDialog>
#include <QString>

#include <chrono>
#include <functional>

// The Qt side of the hand-off tests: one QApplication on the offscreen platform, waits
// that keep events flowing, and a way to drive a modal window from inside the call
// that shows it.
namespace orvane::handoff_test {

// Processes events until `condition` holds or `timeout` passes; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Once a modal dialog is up, runs `drive` on it (inside its event loop). Call before
// the call that shows the dialog. When no dialog comes within the timeout, nothing runs.
void WhenModal(std::function<void(QDialog*)> drive, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Clicks the dialog's push button with this object name; false when there is none or
// it is disabled.
bool Click(QDialog* dialog, const char* objectName);
bool SetText(QDialog* dialog, const char* objectName, const QString& text);
QString TextOf(QDialog* dialog, const char* objectName);

}  // namespace orvane::handoff_test
