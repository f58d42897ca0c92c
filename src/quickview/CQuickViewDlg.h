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
    int PicturesShown() const { return m_picturesShown; }
    bool Loaded() const { return m_loaded; }

private:
    void ShowInfo(bool ok, const QuickViewInfo& info, const QString& error);
    void ShowChannelPicture(int channelIndex);
    void ShowPicture(bool ok, const std::string& bytes, const QString& error);

    QuickViewTarget m_target;
    QuickViewInfo m_info;
    bool m_loaded = false;
    int m_picturesShown = 0;

    QLabel* m_state = nullptr;
    QTreeWidget* m_tree = nullptr;
    QComboBox* m_channel = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_pictureState = nullptr;

    QuickViewReader m_reader;
    std::thread m_readThread;
    PictureLoop m_pictures;  // last: stopped before the widgets go
};

}  // namespace orvane
