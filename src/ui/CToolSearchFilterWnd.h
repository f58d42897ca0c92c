#pragma once

// The search-kind tool window in the frame's toolbar: one drop-down list that
// decides which discovery a search start runs. It tells no one; the frame reads
// the selection whenever discovery starts.
//
// Threads: user-interface thread only.

#include "ui/ToolWindow.h"

class QComboBox;

namespace orvane {

class CToolSearchFilterWnd final : public ToolWindow {
    Q_OBJECT
public:
    static constexpr int kListId = 1010;
    // The entries, in list order.
    static constexpr int kAllDevice = 0;        // "All Device"
    static constexpr int kIPDeviceOnly = 1;     // "IP Device Only"
    static constexpr int kOnvifDeviceOnly = 2;  // "Onvif Device Only"

    explicit CToolSearchFilterWnd(QWidget* parent = nullptr);

    int EntryCount() const;
    // The selected entry, -1 for none.
    int CurrentSelection() const;
    void SetCurrentSelection(int index);
    QComboBox* List() const { return list_; }

private:
    QComboBox* list_;
};

}  // namespace orvane
