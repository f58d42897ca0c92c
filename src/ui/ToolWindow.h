#pragma once

// The base of the two filter tool windows that sit in the frame's toolbar: a
// vertical gradient background behind transparent labels, and the Escape key
// swallowed so that it never closes or leaves the embedded window.
//
// Threads: user-interface thread only.

#include <QWidget>

namespace orvane {

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Children added after construction call this so Escape is swallowed in them too.
    void WatchEscape(QWidget* child);
};

}  // namespace orvane
