#pragma once

// The quick view window. The device is read on a thread of its own while the window
// shows "Reading the device..."; then the picture of the chosen channel is fetched
// about once a second.

#include <QDialog>

#include <cstdint>
#include <string>
#include <thread>

#include "quickview/PictureLoop.h"
#include "quickview/QuickViewInfo.h"
#include "quickview/QuickViewReader.h"

class QComboBox;
class QLabel;
class QTreeWidget;

namespace orvane {

struct QuickViewTarget {
    std::string address;
    std::string user;
    std::string password;
    std::uint32_t kind = 0;
    std::string modelListFile;
};

class CQuickViewDlg : public QDialog {
public:
    static constexpr std::chrono::milliseconds kRefresh{1000};

    explicit CQuickViewDlg(QuickViewTarget target, QWidget* parent = nullptr);
    ~CQuickViewDlg() override;

    // For tests: how many pictures were shown so far.
    int PicturesShown() const { return picturesShown_; }
    bool Loaded() const { return loaded_; }

private:
    void ShowInfo(bool ok, const QuickViewInfo& info, const QString& error);
    void ShowChannelPicture(int channelIndex);
    void ShowPicture(bool ok, const std::string& bytes, const QString& error);

    QuickViewTarget target_;
    QuickViewInfo info_;
    bool loaded_ = false;
    int picturesShown_ = 0;

    QLabel* state_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QComboBox* channel_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* pictureState_ = nullptr;

    QuickViewReader reader_;
    std::thread readThread_;
    PictureLoop pictures_;  // last: stopped before the widgets go
};

}  // namespace orvane
