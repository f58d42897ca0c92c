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

CQuickViewDlg::CQuickViewDlg(QuickViewTarget target, QWidget* parent) : QDialog(parent), m_target(std::move(target))
{
    setWindowTitle(tr("Quick View - %1").arg(HostOf(m_target.address)));
    setObjectName("quickViewDialog");
    auto* layout = new QVBoxLayout(this);

    m_state = new QLabel(tr("Reading the device..."), this);
    m_state->setObjectName("stateLabel");
    m_state->setWordWrap(true);
    layout->addWidget(m_state);

    auto* body = new QHBoxLayout();
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("infoTree");
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Item"), tr("Value")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Values (addresses above all) can be copied: Ctrl+C or the context menu.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(tr("&Copy"), m_tree);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] {
        if (const QTreeWidgetItem* item = m_tree->currentItem())
            QGuiApplication::clipboard()->setText(item->text(1).isEmpty() ? item->text(0) : item->text(1));
    });
    m_tree->addAction(copy);
    body->addWidget(m_tree, 1);

    auto* pictureColumn = new QVBoxLayout();
    m_channel = new QComboBox(this);
    m_channel->setObjectName("channelChoice");
    m_channel->setEnabled(false);
    pictureColumn->addWidget(m_channel);
    m_picture = new QLabel(this);
    m_picture->setObjectName("picture");
    m_picture->setMinimumSize(320, 180);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    pictureColumn->addWidget(m_picture);
    m_pictureState = new QLabel(this);
    m_pictureState->setObjectName("pictureState");
    m_pictureState->setWordWrap(true);
    pictureColumn->addWidget(m_pictureState);
    pictureColumn->addStretch(1);
    body->addLayout(pictureColumn);
    layout->addLayout(body, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(820, 460);

    connect(m_channel, &QComboBox::currentIndexChanged, this, [this](int index) { ShowChannelPicture(index); });

    // The device is read on a thread of its own; the window stays responsive.
    m_readThread = std::thread([this] {
        QuickViewInfo info;
        std::string error;
        const bool ok = m_target.kind == kQuickViewKindOnvif
                            ? m_reader.ReadOnvif(m_target.address, m_target.user, m_target.password, info, error)
                            : m_reader.ReadMaker(m_target.address, m_target.user, m_target.password,
                                                 m_target.modelListFile, info, error);
        QMetaObject::invokeMethod(
            this, [this, ok, info = std::move(info), error = Q(error)] { ShowInfo(ok, info, error); },
            Qt::QueuedConnection);
    });
}

CQuickViewDlg::~CQuickViewDlg()
{
    m_reader.Abort();
    if (m_readThread.joinable())
        m_readThread.join();
    m_pictures.Stop();
}

void CQuickViewDlg::ShowInfo(bool ok, const QuickViewInfo& info, const QString& error)
{
    if (!ok) {
        m_state->setStyleSheet("color: #c00000");
        m_state->setText(error);
        return;
    }
    m_info = info;
    m_loaded = true;
    m_state->setText(Q(m_target.address));
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The title names the device, not the address it was reached at.
    for (const auto& [name, value] : m_info.identity) {
        if (name == "Model" && !value.empty()) {
            setWindowTitle(tr("Quick View - %1 (%2)").arg(Q(value), HostOf(m_target.address)));
            break;
        }
    }

    auto* device = new QTreeWidgetItem(m_tree, {tr("Device")});
    new QTreeWidgetItem(device, {tr("Address"), HostOf(m_target.address)});
    for (const auto& [name, value] : m_info.identity)
        new QTreeWidgetItem(device, {Q(name), Q(value)});
    for (const QuickViewChannel& channel : m_info.channels) {
        auto* channelItem = new QTreeWidgetItem(m_tree, {Q(channel.name)});
        for (const QuickViewStream& stream : channel.streams) {
            QStringList parts;
            for (const std::string* part : {&stream.codec, &stream.resolution, &stream.detail})
                if (!part->empty())
                    parts << Q(*part);
            new QTreeWidgetItem(channelItem, {Q(stream.name), parts.join(", ")});
        }
    }
    auto* ports = new QTreeWidgetItem(m_tree, {tr("Ports")});
    for (const auto& [name, port] : m_info.ports)
        new QTreeWidgetItem(ports, {Q(name), QString::number(port)});
    // Where a player or a browser finds the device: the RTSP service and the still
    // pictures, ready to copy.
    auto* addresses = new QTreeWidgetItem(m_tree, {tr("Addresses")});
    for (const auto& [name, port] : m_info.ports) {
        if (name == "RTSP")
            new QTreeWidgetItem(addresses, {tr("RTSP service"),
                                            QStringLiteral("rtsp://%1:%2/").arg(HostOf(m_target.address)).arg(port)});
    }
    for (const QuickViewChannel& channel : m_info.channels) {
        if (!channel.pictureUrl.empty())
            // A login some devices put in the address is not shown.
            new QTreeWidgetItem(addresses, {tr("%1 still picture").arg(Q(channel.name)),
                                            QUrl(Q(channel.pictureUrl)).adjusted(QUrl::RemoveUserInfo).toString()});
    }
    if (addresses->childCount() == 0)
        delete addresses;
    m_tree->expandAll();

    QSignalBlocker block(m_channel);
    for (const QuickViewChannel& channel : m_info.channels)
        m_channel->addItem(Q(channel.name));
    m_channel->setEnabled(m_channel->count() > 1);
    ShowChannelPicture(0);
}

void CQuickViewDlg::ShowChannelPicture(int channelIndex)
{
    m_pictures.Stop();
    if (channelIndex < 0 || static_cast<std::size_t>(channelIndex) >= m_info.channels.size() ||
        m_info.channels[static_cast<std::size_t>(channelIndex)].pictureUrl.empty()) {
        m_picture->clear();
        m_pictureState->setText(tr("The device offers no still picture."));
        return;
    }
    m_pictureState->setText(tr("Fetching the picture..."));
    m_pictures.Start(m_info.channels[static_cast<std::size_t>(channelIndex)].pictureUrl, m_target.user,
                     m_target.password, kRefresh, [this](bool ok, const std::string& bytes, const std::string& error) {
                         QMetaObject::invokeMethod(
                             this, [this, ok, bytes, error = Q(error)] { ShowPicture(ok, bytes, error); },
                             Qt::QueuedConnection);
                     });
}

void CQuickViewDlg::ShowPicture(bool ok, const std::string& bytes, const QString& error)
{
    QImage image;
    if (ok && !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
        ok = false;
    }
    if (!ok) {
        m_pictureState->setStyleSheet("color: #c00000");
        m_pictureState->setText(error.isEmpty() ? tr("The device sent something that is no picture.") : error);
        return;
    }
    m_picture->setPixmap(QPixmap::fromImage(image).scaled(m_picture->size(), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation));
    ++m_picturesShown;
    m_pictureState->setStyleSheet(QString());
    m_pictureState->setText(tr("%1 x %2, updated %3")
                                .arg(image.width())
                                .arg(image.height())
                                .arg(QTime::currentTime().toString("HH:mm:ss")));
}

}  // namespace orvane
