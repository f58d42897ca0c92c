/*
 * The quick view dialog. The constructor builds the widgets and starts a thread that reads the
 * device as ONVIF or as the maker's protocol. The result comes back to the GUI thread through a
 * queued call to ShowInfo, which fills the tree and the channel chooser. Choosing a channel
 * (ShowChannelPicture) restarts the picture loop, whose results reach ShowPicture by queued calls
 * as well. info_ is written only by ShowInfo and then read by ShowChannelPicture. The destructor
 * aborts and joins the reader thread, then stops the loop.
 */
#include "quickview/CQuickViewDlg.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "commands/HandOffCommands.h"

namespace orvane {

namespace {

// Builds a QString from the UTF-8 text the core keeps.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The device's host out of whatever address the view was given (a service URL for
// ONVIF devices, a plain address for the maker's).
QString HostOf(const std::string& address)
{
    const QUrl url(Q(address));
    if (url.isValid() && !url.host().isEmpty())
        return url.host();
    return Q(address);
}

}  // namespace

// The title shows only the host until ShowInfo learns the model.
CQuickViewDlg::CQuickViewDlg(QuickViewTarget target, QWidget* parent) : QDialog(parent), target_(std::move(target))
{
    setWindowTitle(tr("Quick View - %1").arg(HostOf(target_.address)));
    setObjectName("quickViewDialog");
    auto* layout = new QVBoxLayout(this);

    state_ = new QLabel(tr("Reading the device..."), this);
    state_->setTextFormat(Qt::PlainText);  // what the device answered
    state_->setObjectName("stateLabel");
    state_->setWordWrap(true);
    layout->addWidget(state_);

    auto* body = new QHBoxLayout();
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("infoTree");
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({tr("Item"), tr("Value")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Values (addresses above all) can be copied: Ctrl+C or the context menu.
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(tr("&Copy"), tree_);
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut: Ctrl+C copies only while the tree has focus, not from other widgets of the
    // dialog.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] {
        // Copies the Value column, or the Item column for rows without a value, such as the group
        // rows "Device" and "Ports".
        if (const QTreeWidgetItem* item = tree_->currentItem())
            QGuiApplication::clipboard()->setText(item->text(1).isEmpty() ? item->text(0) : item->text(1));
    });
    tree_->addAction(copy);
    body->addWidget(tree_, 1);

    auto* pictureColumn = new QVBoxLayout();
    channel_ = new QComboBox(this);
    channel_->setObjectName("channelChoice");
    // Enabled by ShowInfo only when there is more than one channel to choose from.
    channel_->setEnabled(false);
    pictureColumn->addWidget(channel_);
    picture_ = new QLabel(this);
    picture_->setObjectName("picture");
    picture_->setMinimumSize(320, 180);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::StyledPanel);
    pictureColumn->addWidget(picture_);
    pictureState_ = new QLabel(this);
    pictureState_->setTextFormat(Qt::PlainText);
    pictureState_->setObjectName("pictureState");
    pictureState_->setWordWrap(true);
    pictureColumn->addWidget(pictureState_);
    pictureColumn->addStretch(1);
    body->addLayout(pictureColumn);
    layout->addLayout(body, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(820, 460);

    // Each change of channel restarts the picture loop for the new index. ShowInfo blocks this
    // signal while it fills the box.
    connect(channel_, &QComboBox::currentIndexChanged, this, [this](int index) { ShowChannelPicture(index); });

    // The device is read on a thread of its own; the window stays responsive.
    readThread_ = std::thread([this] {
        QuickViewInfo info;
        std::string error;
        // The target's kind selects the reader; any kind other than ONVIF goes to the maker's
        // reader with its model list file.
        const bool ok = target_.kind == kQuickViewKindOnvif
                            ? reader_.ReadOnvif(target_.address, target_.user, target_.password, info, error)
                            : reader_.ReadMaker(target_.address, target_.user, target_.password, target_.modelListFile,
                                                info, error);
        // `this` is the context of the queued call, so ShowInfo runs on the GUI thread. If the
        // dialog is gone first, Qt drops the call. info is moved into the call, and the error is
        // converted on the reader thread.
        QMetaObject::invokeMethod(
            this, [this, ok, info = std::move(info), error = Q(error)] { ShowInfo(ok, info, error); },
            Qt::QueuedConnection);
    });
}

CQuickViewDlg::~CQuickViewDlg()
{
    // The reader is asked to abort before the join, so closing the dialog does not wait out a full
    // read. The join comes before any member is destroyed, because the thread uses target_,
    // reader_ and this.
    reader_.Abort();
    if (readThread_.joinable())
        readThread_.join();
    // Stopped here, before any member or widget is destroyed.
    pictures_.Stop();
}

void CQuickViewDlg::ShowInfo(bool ok, const QuickViewInfo& info, const QString& error)
{
    if (!ok) {
        // On failure only the red error is shown. The tree stays empty, loaded_ stays false and no
        // picture is fetched.
        state_->setStyleSheet("color: #c00000");
        state_->setText(error);
        return;
    }
    // Kept because ShowChannelPicture later looks up channels by index in info_.
    info_ = info;
    loaded_ = true;
    state_->setText(Q(target_.address));
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The title names the device, not the address it was reached at.
    for (const auto& [name, value] : info_.identity) {
        if (name == "Model" && !value.empty()) {
            setWindowTitle(tr("Quick View - %1 (%2)").arg(Q(value), HostOf(target_.address)));
            break;
        }
    }

    auto* device = new QTreeWidgetItem(tree_, {tr("Device")});
    new QTreeWidgetItem(device, {tr("Address"), HostOf(target_.address)});
    for (const auto& [name, value] : info_.identity)
        new QTreeWidgetItem(device, {Q(name), Q(value)});
    for (const QuickViewChannel& channel : info_.channels) {
        auto* channelItem = new QTreeWidgetItem(tree_, {Q(channel.name)});
        for (const QuickViewStream& stream : channel.streams) {
            QStringList parts;
            // Empty parts are skipped. For example, codec "H264", resolution "1920x1080" and no
            // detail give "H264, 1920x1080".
            for (const std::string* part : {&stream.codec, &stream.resolution, &stream.detail})
                if (!part->empty())
                    parts << Q(*part);
            new QTreeWidgetItem(channelItem, {Q(stream.name), parts.join(", ")});
        }
    }
    auto* ports = new QTreeWidgetItem(tree_, {tr("Ports")});
    for (const auto& [name, port] : info_.ports)
        new QTreeWidgetItem(ports, {Q(name), QString::number(port)});
    // Where a player or a browser finds the device: the RTSP service and the still
    // pictures, ready to copy.
    auto* addresses = new QTreeWidgetItem(tree_, {tr("Addresses")});
    for (const auto& [name, port] : info_.ports) {
        if (name == "RTSP")
            new QTreeWidgetItem(addresses, {tr("RTSP service"),
                                            QStringLiteral("rtsp://%1:%2/").arg(HostOf(target_.address)).arg(port)});
    }
    for (const QuickViewChannel& channel : info_.channels) {
        if (!channel.pictureUrl.empty())
            // A login some devices put in the address is not shown.
            new QTreeWidgetItem(addresses, {tr("%1 still picture").arg(Q(channel.name)),
                                            QUrl(Q(channel.pictureUrl)).adjusted(QUrl::RemoveUserInfo).toString()});
    }
    // The Addresses group is removed when it got no entry. Deleting the item also takes it out of
    // the tree.
    if (addresses->childCount() == 0)
        delete addresses;
    tree_->expandAll();

    // The blocker keeps each addItem from firing currentIndexChanged; the first picture is started
    // once, below.
    QSignalBlocker block(channel_);
    for (const QuickViewChannel& channel : info_.channels)
        channel_->addItem(Q(channel.name));
    channel_->setEnabled(channel_->count() > 1);
    // With no channels, index 0 fails the range check in ShowChannelPicture, which then shows that
    // there is no still picture.
    ShowChannelPicture(0);
}

void CQuickViewDlg::ShowChannelPicture(int channelIndex)
{
    // The previous channel's loop is stopped before anything else, also when the new channel has
    // no picture.
    pictures_.Stop();
    if (channelIndex < 0 || static_cast<std::size_t>(channelIndex) >= info_.channels.size() ||
        info_.channels[static_cast<std::size_t>(channelIndex)].pictureUrl.empty()) {
        picture_->clear();
        pictureState_->setText(tr("The device offers no still picture."));
        return;
    }
    pictureState_->setText(tr("Fetching the picture..."));
    // Fetches repeat every kRefresh with the target's login. Each result is handed to ShowPicture
    // on the GUI thread by a queued call, with the bytes copied into it.
    pictures_.Start(info_.channels[static_cast<std::size_t>(channelIndex)].pictureUrl, target_.user, target_.password,
                    kRefresh, [this](bool ok, const std::string& bytes, const std::string& error) {
                        QMetaObject::invokeMethod(
                            this, [this, ok, bytes, error = Q(error)] { ShowPicture(ok, bytes, error); },
                            Qt::QueuedConnection);
                    });
}

void CQuickViewDlg::ShowPicture(bool ok, const std::string& bytes, const QString& error)
{
    QImage image;
    // A fetch that worked but whose bytes QImage cannot decode becomes a failure with an empty
    // error, which selects the "no picture" text.
    if (ok && !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
        ok = false;
    }
    if (!ok) {
        // The last good picture stays in place; only the state line turns red.
        pictureState_->setStyleSheet("color: #c00000");
        pictureState_->setText(error.isEmpty() ? tr("The device sent something that is no picture.") : error);
        return;
    }
    // Scaled to the label's size at that moment, keeping the aspect ratio.
    picture_->setPixmap(
        QPixmap::fromImage(image).scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ++picturesShown_;
    // Clears the red left by an earlier failure.
    pictureState_->setStyleSheet(QString());
    pictureState_->setText(tr("%1 x %2, updated %3")
                               .arg(image.width())
                               .arg(image.height())
                               .arg(QTime::currentTime().toString("HH:mm:ss")));
}

}  // namespace orvane
