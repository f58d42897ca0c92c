/*
 * Exercises the model-list update dialog against a local scripted HTTP or HTTPS server and a
 * temporary install folder. Each test gets a root with a data folder holding a small installed
 * list. Options points the dialog there, removes the pause between steps and collects user
 * messages in messages_ instead of showing them. Updates run either by calling OnUpdate directly
 * or by clicking the Update button. Checks compare the installed bytes, the files left in the data
 * folder, the progress bar's text and position, and the requests the server saw.
 */
#include "dialogs/CUpdateModelList.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include "GuiTest.h"
#include "ScriptedServer.h"
#include "TestCertificate.h"
#include "dialogs/CTextProgressCtrl.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ScriptedServer;
using test::ServerConnection;
using test::WhenModal;

constexpr const char* kInstalledList = "<?xml version=\"1.0\"?>\n<MorvexModel version=\"1\"><Class/></MorvexModel>\n";

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode writes the bytes unchanged and truncates any existing file.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The list from the source tree is a real list, which the updater must accept as it stands.
std::string ShippedList()
{
    return ReadBytes(fs::path(ORVANE_SOURCE_DIR) / "data" / "ModelList.xml");
}

// Builds a raw HTTP/1.1 response whose Content-Length counts the body's bytes, for example
// "Content-Length: 0" for an empty body.
std::string Reply(const std::string& status, const std::string& contentType, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One connection's script: read the request, send the canned reply, then hold the connection until
// the client closes it or five seconds pass.
ScriptedServer::Script Answer(std::string reply)
{
    return [reply](ServerConnection& c) {
        c.ReadRequest();
        c.Send(reply);
        c.WaitForPeerClose(std::chrono::seconds(5));
    };
}

class UpdateModelList : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvane-modellist-XXXXXX";
        root_ = ::mkdtemp(pattern);
        data_ = root_ / "data";
        fs::create_directories(data_);
        WriteBytes(data_ / "ModelList.xml", kInstalledList);
    }
    void TearDown() override { fs::remove_all(root_); }

    // stepPause is zero so tests do not wait between steps; the pause is tested on its own with a
    // second per step. The default empty server exercises the "no server set" path.
    ModelListUpdateOptions Options(const std::string& server = {})
    {
        ModelListUpdateOptions options;
        options.dataFolder = data_;
        options.server = server;
        options.stepPause = std::chrono::milliseconds(0);
        options.timeoutMs = 10000;
        options.showMessage = [this](const std::string& text) { messages_.push_back(text); };
        return options;
    }
    static std::string Server(const ScriptedServer& server, const char* scheme = "http")
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(server.Port());
    }
    std::string Installed() const { return ReadBytes(data_ / "ModelList.xml"); }
    // Leaves nothing behind but the installed list.
    bool OnlyTheListIsLeft() const
    {
        // Compares file names, so any downloaded or temporary file left beside the list makes this
        // false.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(data_))
            files.push_back(entry.path().filename());
        return files == std::vector<fs::path>{"ModelList.xml"};
    }

    fs::path root_;
    fs::path data_;
    std::vector<std::string> messages_;
};

TEST_F(UpdateModelList, OpensOnTheNetworkSourceWithAnEmptyProgressBar)
{
    CUpdateModelList dialog(nullptr, Options());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Update Model List"));
    EXPECT_EQ(dialog.TargetFile(), data_ / "ModelList.xml");
    EXPECT_TRUE(dialog.NetworkButton()->isChecked());
    EXPECT_TRUE(dialog.Progress()->isVisible());
    EXPECT_FALSE(dialog.PathEdit()->isVisible());
    EXPECT_FALSE(dialog.FindButton()->isVisible());
    // A fresh dialog shows no step text and a range of 0 to 100.
    EXPECT_EQ(dialog.Progress()->WindowText(), QString());
    EXPECT_EQ(dialog.Progress()->GetRangeLimit(true), 0);
    EXPECT_EQ(dialog.Progress()->GetRangeLimit(false), 100);
    // Each of these six controls must exist under its numeric object name.
    for (int id : {1011, 1012, 1013, 1014, 1015, 1016})
        EXPECT_NE(dialog.findChild<QWidget*>(QString::number(id)), nullptr) << id;

    // The file source hides the progress bar and shows the path edit and Find button; switching
    // back restores the network layout.
    QTest::mouseClick(dialog.FileButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.Progress()->isVisible());
    EXPECT_TRUE(dialog.PathEdit()->isVisible());
    EXPECT_TRUE(dialog.FindButton()->isVisible());
    QTest::mouseClick(dialog.NetworkButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.Progress()->isVisible());
    EXPECT_FALSE(dialog.PathEdit()->isVisible());
}

TEST_F(UpdateModelList, NetworkUpdateInstallsAGoodListInFourSteps)
{
    const std::string list = ShippedList();
    ScriptedServer server(Answer(Reply("200 OK", "text/xml", list)));
    ASSERT_TRUE(server.Listening());
    CUpdateModelList dialog(nullptr, Options(Server(server)));

    std::vector<std::pair<QString, int>> steps;
    // Records each step as the bar shows it.
    struct Spy : QObject {
        CTextProgressCtrl* bar;
        std::vector<std::pair<QString, int>>* steps;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !bar->WindowText().isEmpty() &&
                (steps->empty() || steps->back() != std::make_pair(bar->WindowText(), bar->GetPos())))
                steps->emplace_back(bar->WindowText(), bar->GetPos());
            return false;
        }
    } spy;
    spy.bar = dialog.Progress();
    spy.steps = &steps;
    dialog.Progress()->installEventFilter(&spy);
    dialog.show();
    // An unexposed window receives no paint events, and the spy would then record nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QTest::mouseClick(dialog.UpdateButton(), Qt::LeftButton);
    // The streamed front() is evaluated only when the expectation fails, so it is never called on
    // an empty vector.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(Installed(), list);
    EXPECT_TRUE(OnlyTheListIsLeft());
    EXPECT_EQ(dialog.Progress()->WindowText(), QStringLiteral("Updating completed."));
    EXPECT_EQ(dialog.Progress()->GetPos(), 100);
    // The network path must pass through these four steps at 10, 40, 80 and 100 percent, in this
    // order.
    const std::vector<std::pair<QString, int>> expected{{QStringLiteral("Try connect to update server."), 10},
                                                        {QStringLiteral("Try load update file."), 40},
                                                        {QStringLiteral("Try update model list."), 80},
                                                        {QStringLiteral("Updating completed."), 100}};
    EXPECT_EQ(steps, expected);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 checks a prefix: the request must begin with this exact request line.
    EXPECT_EQ(requests[0].rfind("GET /liveupdate/ModelList/ModelList.xml HTTP/1.1\r\n", 0), 0u) << requests[0];
}

TEST_F(UpdateModelList, NetworkUpdateRefusesWhatIsNoModelListAndKeepsTheInstalledOne)
{
    struct Case {
        const char* name;
        std::string reply;
        const char* message;
        const char* lastStep;
    };
    // The XHTML page and the other root parse as XML but have the wrong root, so they give "It is
    // not update file." The HTML page, the empty body and the list cut at 500 bytes fail to load.
    const Case cases[] = {
        {"HTML error page",
         Reply("404 Not Found", "text/html",
               "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1><hr><p>nginx</body></html>"),
         "Failed load update file.", "Try load update file."},
        {"XHTML error page",
         Reply("500 Internal Server Error", "application/xhtml+xml",
               "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Error</p></body></html>"),
         "It is not update file.", "Try load update file."},
        {"XML with another root", Reply("200 OK", "text/xml", "<ModelList><Class/></ModelList>"),
         "It is not update file.", "Try load update file."},
        {"empty body", Reply("200 OK", "text/xml", ""), "Failed load update file.", "Try load update file."},
        {"cut-off list", Reply("200 OK", "text/xml", ShippedList().substr(0, 500)), "Failed load update file.",
         "Try load update file."},
    };
    for (const Case& c : cases) {
        messages_.clear();
        // Each case gets its own server and dialog, so every reply is served to a fresh update.
        ScriptedServer server(Answer(c.reply));
        CUpdateModelList dialog(nullptr, Options(Server(server)));
        dialog.OnUpdate();
        EXPECT_EQ(messages_, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(dialog.Progress()->WindowText(), QString::fromLatin1(c.lastStep)) << c.name;
        EXPECT_EQ(Installed(), kInstalledList) << c.name;
        EXPECT_TRUE(OnlyTheListIsLeft()) << c.name;
    }
}

TEST_F(UpdateModelList, NetworkUpdateAcceptsAPrefixedRootElement)
{
    // The root carries a namespace prefix; only its local name must match for the list to be
    // accepted.
    const std::string list = "<?xml version=\"1.0\"?><x:MorvexModel xmlns:x=\"urn:morvex\"><x:Class/></x:MorvexModel>";
    ScriptedServer server(Answer(Reply("200 OK", "text/xml", list)));
    // The server URL ends with a slash here, and the update must still succeed.
    CUpdateModelList dialog(nullptr, Options(Server(server) + "/"));
    dialog.OnUpdate();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Installed(), list);
}

TEST_F(UpdateModelList, UnreachableOrUnverifiedServerCannotBeConnected)
{
    // A port nobody listens on: the listener is gone once the server is destroyed.
    std::string closed;
    {
        // The server is destroyed at the closing brace, so its port is left with no listener.
        ScriptedServer gone(Answer(""));
        closed = Server(gone);
    }
    CUpdateModelList dialog(nullptr, Options(closed));
    dialog.OnUpdate();
    EXPECT_EQ(messages_, std::vector<std::string>{"Can not connect to update server."});
    EXPECT_EQ(dialog.Progress()->WindowText(), QStringLiteral("Try connect to update server."));
    EXPECT_EQ(Installed(), kInstalledList);

    // Over HTTPS the certificate must check out; a self-signed one does not.
    messages_.clear();
    SSL_CTX* context = test::MakeServerContext(test::MakeSelfSignedCertificate("127.0.0.1", {"IP:127.0.0.1"}));
    ASSERT_NE(context, nullptr);
    {
        ScriptedServer secure(
            [](ServerConnection& c) {
                // When the client rejects the certificate the handshake fails and the script ends,
                // so no request is ever recorded.
                if (!c.TlsHandshake())
                    return;
                c.ReadRequest();
                c.Send(Reply("200 OK", "text/xml", ShippedList()));
                c.WaitForPeerClose(std::chrono::seconds(5));
            },
            context);
        CUpdateModelList tls(nullptr, Options(Server(secure, "https")));
        tls.OnUpdate();
        EXPECT_EQ(messages_, std::vector<std::string>{"Can not connect to update server."});
        EXPECT_TRUE(secure.Requests().empty());
    }
    // Freed only after the server that was given it has been destroyed at the closing brace.
    SSL_CTX_free(context);
    EXPECT_EQ(Installed(), kInstalledList);
}

TEST_F(UpdateModelList, WithoutTheDataFolderNothingIsTried)
{
    ScriptedServer server(Answer(Reply("200 OK", "text/xml", ShippedList())));
    ModelListUpdateOptions options = Options(Server(server));
    options.dataFolder = root_ / "not-installed";
    CUpdateModelList dialog(nullptr, options);
    dialog.OnUpdate();
    // The file source must be refused as well, with the same message, even though the path points
    // at a valid list.
    dialog.FileButton()->setChecked(true);
    dialog.PathEdit()->setText(
        QString::fromStdString((fs::path(ORVANE_SOURCE_DIR) / "data" / "ModelList.xml").string()));
    dialog.OnUpdate();
    EXPECT_EQ(messages_, (std::vector<std::string>{"The Orvane Software is not installed.",
                                                   "The Orvane Software is not installed."}));
    // Nothing is attempted without the data folder: no connection is made and the folder is not
    // created.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_FALSE(fs::exists(root_ / "not-installed"));
}

TEST_F(UpdateModelList, ATargetThatCannotBeReplacedFailsTheUpdate)
{
    fs::remove(data_ / "ModelList.xml");
    // A non-empty directory now stands where the list would go, so the download succeeds but the
    // replacement, the third step, fails.
    fs::create_directories(data_ / "ModelList.xml" / "in-the-way");
    ScriptedServer server(Answer(Reply("200 OK", "text/xml", ShippedList())));
    CUpdateModelList dialog(nullptr, Options(Server(server)));
    dialog.OnUpdate();
    EXPECT_EQ(messages_, std::vector<std::string>{"Failed update model list."});
    EXPECT_EQ(dialog.Progress()->WindowText(), QStringLiteral("Try update model list."));
    EXPECT_TRUE(fs::is_directory(data_ / "ModelList.xml" / "in-the-way"));
}

TEST_F(UpdateModelList, FileUpdateChecksTheFileBeforeReplacingTheList)
{
    const fs::path good = root_ / "good.xml";
    const fs::path prefixed = root_ / "prefixed.xml";
    const fs::path broken = root_ / "broken.xml";
    const fs::path other = root_ / "other.xml";
    WriteBytes(good, ShippedList());
    WriteBytes(prefixed, "<m:MorvexModel xmlns:m=\"urn:m\"/>");
    WriteBytes(broken, "<MorvexModel><Class></MorvexModel>");
    WriteBytes(other, "<?xml version=\"1.0\"?><Groups/>");

    struct Case {
        QString path;
        std::vector<std::string> messages;
        std::string installed;
    };
    // The cases run in order on one dialog, so each case sees what earlier cases installed. A
    // blank path does nothing and says nothing, and surrounding whitespace is trimmed. Unlike the
    // network path, a file update reports "Updating completed." as a message.
    const Case cases[] = {
        {QStringLiteral("   "), {}, kInstalledList},
        {QString::fromStdString(broken.string()), {"Failed load update file."}, kInstalledList},
        {QString::fromStdString((root_ / "missing.xml").string()), {"Failed load update file."}, kInstalledList},
        {QString::fromStdString(other.string()), {"It is not update file."}, kInstalledList},
        {QStringLiteral("  ") + QString::fromStdString(good.string()) + QStringLiteral("\t"),
         {"Updating completed."},
         ShippedList()},
        {QString::fromStdString(prefixed.string()), {"Updating completed."}, ReadBytes(prefixed)},
    };
    CUpdateModelList dialog(nullptr, Options());
    QTest::mouseClick(dialog.FileButton(), Qt::LeftButton);
    // setChecked ensures the file source is selected whatever the click did.
    dialog.FileButton()->setChecked(true);
    for (const Case& c : cases) {
        messages_.clear();
        dialog.PathEdit()->setText(c.path);
        QTest::mouseClick(dialog.UpdateButton(), Qt::LeftButton);
        EXPECT_EQ(messages_, c.messages) << c.path.toStdString();
        EXPECT_EQ(Installed(), c.installed) << c.path.toStdString();
        EXPECT_TRUE(OnlyTheListIsLeft());
    }
}

TEST_F(UpdateModelList, FindFillsThePathFromTheOpenDialog)
{
    const fs::path chosen = root_ / "ModelList.xml";
    WriteBytes(chosen, ShippedList());
    CUpdateModelList dialog(nullptr, Options());
    dialog.FileButton()->setChecked(true);
    QStringList filters;
    QString offered;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    // Records what the open dialog offers before choosing the file and accepting through QDialog,
    // as in the export tests.
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        offered = fs::path(d->selectedFiles().value(0).toStdString()).filename().c_str();
        mode = d->fileMode();
        d->selectFile(QString::fromStdString(chosen.string()));
        static_cast<QDialog*>(d)->accept();
    });
    dialog.FindButton()->click();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Update File (*.xml)")});
    EXPECT_EQ(offered, QStringLiteral("ModelList.xml"));
    // ExistingFile mode means only a file that already exists can be chosen.
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.PathEdit()->text(), QString::fromStdString(chosen.string()));
}

TEST_F(UpdateModelList, NetworkStepsPauseASecondEach)
{
    ScriptedServer server(Answer(Reply("200 OK", "text/xml", ShippedList())));
    ModelListUpdateOptions options = Options(Server(server));
    options.stepPause = std::chrono::milliseconds(1000);
    CUpdateModelList dialog(nullptr, options);
    QElapsedTimer clock;
    clock.start();
    dialog.OnUpdate();
    // Four steps at a second each give at least 4000 ms.
    EXPECT_GE(clock.elapsed(), 4000);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(UpdateModelList, WithNoServerSetTheNetworkUpdateSaysWhatToDoAndChangesNothing)
{
    // An empty server and one of only spaces are both treated as not set.
    for (const std::string& server : {std::string(), std::string("   ")}) {
        messages_.clear();
        CUpdateModelList dialog(nullptr, Options(server));
        dialog.OnUpdate();
        EXPECT_EQ(messages_,
                  std::vector<std::string>{"No update server is set; choose one in Settings or update from a file."});
        // The bar stays empty because no step was started, and the Update button stays enabled for
        // another try.
        EXPECT_EQ(dialog.Progress()->WindowText(), QString()) << "nothing was tried";
        EXPECT_EQ(Installed(), kInstalledList);
        EXPECT_TRUE(OnlyTheListIsLeft());
        EXPECT_TRUE(dialog.UpdateButton()->isEnabled());
    }
}

}  // namespace
}  // namespace orvane
