/*
 * Lets the user replace the installed model list, either by downloading it from the update server
 * or by copying a file they pick. The constructor builds two radio buttons for the source;
 * ShowSource then shows either the progress control or the path field with its Find button.
 * OnUpdate checks that the data folder exists and disables Update for the whole run. It then
 * dispatches to RunNetworkUpdate or RunFileUpdate. Both paths load the new list as XML and check
 * its root before WriteFileReplacing writes it over target_. Messages go through Message, which
 * prefers the caller's callback over a message box.
 */
#include "dialogs/CUpdateModelList.h"

#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include "core/CXML.h"
#include "core/ModelCatalog.h"
#include "core/UrlParser.h"
#include "core/AppFolders.h"
#include "dialogs/CTextProgressCtrl.h"
#include "dialogs/CommandPrompts.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/GuiWait.h"
#include "http/CHTTPRequest.h"
#include "views/GroupExport.h"

namespace orvane {

namespace {

constexpr const char* kNotInstalled = "The Orvane Software is not installed.";
constexpr const char* kCannotConnect = "Can not connect to update server.";
constexpr const char* kFailedLoad = "Failed load update file.";
constexpr const char* kNotUpdateFile = "It is not update file.";
constexpr const char* kFailedUpdate = "Failed update model list.";
constexpr const char* kCompleted = "Updating completed.";

// A model list is a document whose root element is "MorvexModel", with or
// without a namespace prefix.
bool HasModelListRoot(const CXML& xml)
{
    // A document with no root element counts as not a model list, so a null node is never asked
    // for its name.
    const XmlNode root = xml.GetRoot();
    return !root.IsNull() && root.BaseName() == kModelListRootElement;
}

}  // namespace

CUpdateModelList::CUpdateModelList(QWidget* parent, ModelListUpdateOptions options)
    : QDialog(parent), options_(std::move(options)), network_(new QRadioButton(QStringLiteral("Network"), this)),
      file_(new QRadioButton(QStringLiteral("File"), this)), progress_(new CTextProgressCtrl(this)),
      path_(new QLineEdit(this)), find_(new QPushButton(QStringLiteral("Find..."), this)),
      update_(new QPushButton(QStringLiteral("Update"), this))
{
    // Every widget is named by its numeric id, so it can be found with findChild by that number.
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Update Model List"));
    network_->setObjectName(QString::number(kNetworkId));
    file_->setObjectName(QString::number(kFileId));
    progress_->setObjectName(QString::number(kProgressId));
    path_->setObjectName(QString::number(kPathId));
    find_->setObjectName(QString::number(kFindId));
    update_->setObjectName(QString::number(kUpdateId));
    // Neither button becomes an automatic default, so Enter in the path field presses neither Find
    // nor Update.
    find_->setAutoDefault(false);
    update_->setAutoDefault(false);

    // When UserDataFolder() is empty too, target_ stays empty and OnUpdate refuses with
    // kNotInstalled before anything is written.
    dataFolder_ = options_.dataFolder.empty() ? UserDataFolder() : options_.dataFolder;
    if (!dataFolder_.empty())
        target_ = dataFolder_ / std::string(ModelCatalog::kFileName);

    auto* sources = new QHBoxLayout;
    sources->addWidget(network_);
    sources->addWidget(file_);
    sources->addStretch(1);
    auto* work = new QHBoxLayout;
    work->addWidget(progress_, 1);
    work->addWidget(path_, 1);
    work->addWidget(find_);
    work->addWidget(update_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sources);
    layout->addLayout(work);
    setMinimumWidth(420);

    // Network is checked before ShowSource runs, so the dialog opens with the progress control
    // shown and the path field and Find hidden.
    network_->setChecked(true);
    progress_->SetWindowText(QString());
    progress_->SetRange32(0, 100);
    ShowSource();

    // Only Network's toggled signal is connected. The two radio buttons share a parent and are
    // auto-exclusive, so checking File also toggles Network off.
    connect(network_, &QRadioButton::toggled, this, [this] { ShowSource(); });
    connect(find_, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(update_, &QPushButton::clicked, this, [this] { OnUpdate(); });
}

CUpdateModelList::~CUpdateModelList() = default;

void CUpdateModelList::ShowSource()
{
    const bool network = network_->isChecked();
    progress_->setVisible(network);
    path_->setVisible(!network);
    find_->setVisible(!network);
}

void CUpdateModelList::OnFind()
{
    if (auto chosen = ChooseModelListFile(this))
        path_->setText(QString::fromStdString(chosen->string()));
}

void CUpdateModelList::Message(const std::string& text)
{
    // A set callback replaces the message box entirely.
    if (options_.showMessage)
        options_.showMessage(text);
    else
        ShowMessageBox(this, text);
}

void CUpdateModelList::Pause(std::chrono::milliseconds duration)
{
    GuiWait::Sleep(duration);
}

void CUpdateModelList::Step(const char* text, int position)
{
    // Each step shows its text and position, then waits stepPause (default 1000 ms) through
    // GuiWait::Sleep, during which the dialog keeps painting.
    progress_->SetWindowText(QString::fromLatin1(text));
    progress_->SetPos(position);
    Pause(options_.stepPause);
}

std::string CUpdateModelList::ServerAddress() const
{
    // Trimming makes an address of only spaces count as empty, so it gets kNoUpdateServer rather
    // than a failed connection.
    return QString::fromStdString(options_.server).trimmed().toStdString();
}

void CUpdateModelList::OnUpdate()
{
    // OnUpdate is public and event loops run inside an update, so a call made while one runs
    // returns at once.
    if (!update_->isEnabled())
        return;  // an update is running
    std::error_code error;
    // The error_code overload makes an unreadable or missing folder count as not a directory
    // instead of throwing.
    if (dataFolder_.empty() || !std::filesystem::is_directory(dataFolder_, error)) {
        Message(kNotInstalled);
        return;
    }
    // Every early return inside the Run functions comes back here, so Update is always enabled
    // again afterwards.
    update_->setEnabled(false);
    if (network_->isChecked())
        RunNetworkUpdate();
    else
        RunFileUpdate();
    update_->setEnabled(true);
}

void CUpdateModelList::RunNetworkUpdate()
{
    // Nothing to connect to until the user chooses a server: say what to do instead.
    std::string address = ServerAddress();
    if (address.empty()) {
        Message(kNoUpdateServer);
        return;
    }
    Step("Try connect to update server.", 10);
    // The address may lack the slash before its (empty) path.
    const auto schemeEnd = address.find("://");
    if (address.find('/', schemeEnd == std::string::npos ? 0 : schemeEnd + 3) == std::string::npos)
        address += '/';
    ParsedUrl url;
    bool received = false;
    std::string body;
    if (ParseUrl(address, url)) {
        std::string path = url.path;
        // Trailing slashes are stripped before the fixed path is appended. "/base/" gives
        // "/base/liveupdate/ModelList/ModelList.xml" and "/" gives
        // "/liveupdate/ModelList/ModelList.xml", never a double slash.
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        path += kModelListServerPath;
        HttpRequestOptions requestOptions;
        requestOptions.verifyPeer = url.isHttps;
        // Run returns only after the helper thread ends, so capturing the locals by reference is
        // sound. The body is copied inside because the request object lives only in the lambda.
        GuiWait::Run([&] {
            CHTTPRequest request;
            received = request.SendRequest(path, nullptr, url.host, url.port, 0, CHTTPRequest::kGet, nullptr, nullptr,
                                           url.isHttps, options_.timeoutMs, requestOptions);
            if (received)
                body.assign(request.BodyView());
        });
    }
    // An address ParseUrl rejects also ends here, since received stays false.
    if (!received) {
        Message(kCannotConnect);
        return;
    }

    // The reply is read as a file, so its encoding is taken from its mark or
    // declaration; the file has a name of its own, so no other file is touched.
    QTemporaryFile download(QDir::tempPath() + QStringLiteral("/ModelList-XXXXXX.xml"));
    // A temporary file's name stays empty until open succeeds, so a failed open is reported as
    // kFailedLoad below. The file is removed when download goes out of scope.
    if (download.open()) {
        download.write(body.data(), static_cast<qint64>(body.size()));
        download.close();
    }

    Step("Try load update file.", 40);
    CXML xml;
    if (download.fileName().isEmpty() || !xml.LoadFile(download.fileName().toStdString())) {
        Message(kFailedLoad);
        return;
    }
    if (!HasModelListRoot(xml)) {
        Message(kNotUpdateFile);
        return;
    }

    Step("Try update model list.", 80);
    // The downloaded bytes are written as received, not re-serialised from the parsed document.
    if (!WriteFileReplacing(target_, body).ok) {
        Message(kFailedUpdate);
        return;
    }
    // A successful network update ends on the progress text alone; unlike the file update, it
    // shows no message.
    Step(kCompleted, 100);
}

void CUpdateModelList::RunFileUpdate()
{
    const std::string path = path_->text().trimmed().toStdString();
    // An empty path field does nothing and shows no message.
    if (path.empty())
        return;

    CXML xml;
    if (!xml.LoadFile(path)) {
        Message(kFailedLoad);
        return;
    }
    if (!HasModelListRoot(xml)) {
        Message(kNotUpdateFile);
        return;
    }

    // The document was loaded only to validate it; the file is read again as raw bytes so that
    // those exact bytes are installed.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that cannot be opened leaves bytes empty and fails here. Only bad() is checked,
    // because reading to the end sets the end-of-file flags on success.
    if (!in.is_open() || in.bad()) {
        Message(kFailedUpdate);
        return;
    }
    Message(WriteFileReplacing(target_, bytes).ok ? kCompleted : kFailedUpdate);
}

}  // namespace orvane
