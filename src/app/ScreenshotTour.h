#pragma once

// For the user's guide: ORVANE_SCREENSHOT_TOUR=<folder> walks the main window through
// an installer's day on the demo network and saves a picture of every step in that
// folder (<step>.png), then leaves through File > Exit.
//
// Each step does what a user would (selects rows, opens a menu, runs a command), waits
// for the window to settle and takes a picture of the screen around the window and
// whatever the step opened. Every dialog a step opens is pictured and then cancelled,
// so the tour changes nothing on the devices. A step whose command the window lacks
// is skipped with a line on standard error.
//
// Threads: user-interface thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace orvane {

class CMainFrame;

class ScreenshotTour final : public QObject {
public:
    ScreenshotTour(CMainFrame& frame, QString folder);

    // Picks "All Device", refreshes, waits for `devices` rows with nine in ten of them
    // checked (at most `timeoutSeconds`), then runs the steps one after another.
    void Start(int devices, int timeoutSeconds);

private:
    enum class Kind {
        Window,  // act, wait, picture
        Dialog,  // the picture is taken while `act` runs a modal dialog or menu, which is then closed
        Screen,  // act, wait, picture of the whole screen (another program's window)
    };
    struct Step {
        QString name;
        Kind kind;
        int settleMs;
        std::function<void()> act;
        std::function<void(QWidget* opened)> beforePicture;  // Dialog steps: adjust what opened
    };

    void AddSteps();
    void RunNext();
    void Picture(const QString& name, bool wholeScreen);
    void CloseOpened();
    void SelectRows(const std::vector<int>& rows);
    int RowWithStatus(int status) const;
    void Log(const QString& text) const;

    CMainFrame& frame_;
    QString folder_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

}  // namespace orvane
