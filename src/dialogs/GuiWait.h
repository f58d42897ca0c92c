#pragma once

// The one way the user-interface thread waits: for work running on another thread
// (a device command, stopping the finder and the checker, a download) or for a while.
// Meanwhile this thread runs an event loop, so windows paint, timers fire and the
// device notifications posted by other threads are applied; user input is refused
// from the first moment to every window except the one the caller names (a progress
// window with its Cancel button). Input is dropped, not held back, so nothing the user
// clicked meanwhile runs once the wait ends.
//
// A close request (the close box, File > Exit) is no input: the window handles it
// itself (CMainFrame defers it until the command in progress has ended).
//
// Threads: user-interface thread only. The work runs on a thread of its own, which has
// ended when Run returns; it must not throw.

#include <chrono>
#include <functional>

class QDialog;
class QWidget;

namespace orvane {

class GuiWait {
public:
    // Runs `work` on a new thread and returns once it has ended. `inputWindow` (may be
    // null) keeps receiving input.
    static void Run(const std::function<void()>& work, QWidget* inputWindow = nullptr);
    // Waits `duration` without any other thread.
    static void Sleep(std::chrono::milliseconds duration);
    // Shows `dialog` modally; input to every other window is refused the same way.
    static int Exec(QDialog& dialog);
    // Whether a wait is running now (user input is being refused).
    static bool Waiting();
    // Lets `window` (may be null: none) receive input during the wait running now.
    static void AllowInput(QWidget* window);
};

}  // namespace orvane
