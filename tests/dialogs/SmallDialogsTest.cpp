/*
 * Drives the small modal dialogs and prompt helpers through their Qt widgets, checking titles,
 * preset texts, button outcomes and what the callers receive. Dialogs built directly are operated
 * by finding their children by object name (the decimal control id) and clicking their buttons.
 * Dialogs opened inside a prompt function are handled by a WhenModal callback registered just
 * before that call, because the call returns only after the dialog has closed. The export tests
 * each get a fresh temporary folder, which TearDown removes.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "GuiTest.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CommandPrompts.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/GroupNameDlg.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/MaintenanceTaskDialog.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::WhenModal;

// Controls are named by the decimal text of their id, so id 5 is looked up as "5"; findChild
// answers nullptr when no such line edit exists, which the callers assert against.
QLineEdit* Edit(QWidget* dialog, int id)
{
    return dialog->findChild<QLineEdit*>(QString::number(id));
}

TEST(LoginDialog, ShowsTheLoginMaskedAndAnswersTheEnteredTexts)
{
    LoginDialog dialog("admin", "old-secret");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Account"));
    QLineEdit* user = Edit(&dialog, LoginDialog::kUserId);
    QLineEdit* password = Edit(&dialog, LoginDialog::kPasswordId);
    ASSERT_NE(user, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(user->text(), QStringLiteral("admin"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(user->echoMode(), QLineEdit::Normal);

    user->clear();
    QTest::keyClicks(user, QStringLiteral("operator"));
    password->clear();
    QTest::keyClicks(password, QStringLiteral("n3w-p"));
    // Inserted rather than typed, so the test shows that a non-ASCII character reaches the
    // std::string answered by Password() intact.
    password->insert(QStringLiteral("\u00e4ssword"));
    // Not read before OK.
    EXPECT_EQ(dialog.Password(), "old-secret");
    // Accepting the dialog is what copies both edits into User() and Password().
    DialogButton(&dialog, kIdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.User(), "operator");
    EXPECT_EQ(dialog.Password(), "n3w-pässword");
}

TEST(LoginDialog, CancelThroughThePromptsLeavesTheTextsAlone)
{
    // A null parent is enough here, because the dialogs are answered by the WhenModal callbacks
    // and not by a user.
    CommandPrompts prompts(nullptr);
    std::string user = "admin";
    std::string password = "secret";
    // The user field is changed and then cancelled, so ShowLoginDialog must answer false and leave
    // both in/out strings exactly as passed in.
    WhenModal<LoginDialog>([](LoginDialog* dialog) {
        Edit(dialog, LoginDialog::kUserId)->setText(QStringLiteral("changed"));
        DialogButton(dialog, kIdCancel)->click();
    });
    EXPECT_FALSE(prompts.ShowLoginDialog(user, password, {}));
    EXPECT_EQ(user, "admin");
    EXPECT_EQ(password, "secret");

    // On OK even an empty password replaces the old one; emptiness is not treated as "keep".
    WhenModal<LoginDialog>([](LoginDialog* dialog) {
        Edit(dialog, LoginDialog::kUserId)->setText(QStringLiteral("viewer"));
        Edit(dialog, LoginDialog::kPasswordId)->setText(QString());
        DialogButton(dialog, kIdOk)->click();
    });
    EXPECT_TRUE(prompts.ShowLoginDialog(user, password, {}));
    EXPECT_EQ(user, "viewer");
    EXPECT_EQ(password, "");
}

TEST(GroupNameDlg, StartsWithTheNameAndAcceptsAnyTextEvenEmpty)
{
    GroupNameDlg dialog("New Group");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Input Group Name"));
    QLineEdit* edit = Edit(&dialog, GroupNameDlg::kNameId);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("New Group"));
    // An empty name is still accepted, and Name() then answers the empty text rather than the
    // initial one.
    edit->clear();
    DialogButton(&dialog, kIdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), "");

    GroupNameDlg cancelled("Lobby");
    Edit(&cancelled, GroupNameDlg::kNameId)->setText(QStringLiteral("Hall"));
    // Cancel discards the edited "Hall", so Name() keeps the constructor's "Lobby".
    DialogButton(&cancelled, kIdCancel)->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.Name(), "Lobby");
}

TEST(ConfirmMaintenance, LooksLikeATaskDialog)
{
    QWidget parent;
    parent.resize(800, 600);
    MaintenanceTaskDialog dialog(QStringLiteral("Restart 3 Devices"),
                                 QStringLiteral("The selected device will be restarted.\n\nAre you sure?"), &parent);
    // The width is checked after show(), once the dialog has been laid out.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Maintenance"));
    EXPECT_EQ(dialog.width(), 430);
    EXPECT_EQ(dialog.Heading()->text(), QStringLiteral("Restart 3 Devices"));
    EXPECT_GT(dialog.Heading()->font().pointSizeF(), dialog.Question()->font().pointSizeF());
    EXPECT_EQ(dialog.Question()->text(), QStringLiteral("The selected device will be restarted.\n\nAre you sure?"));
    EXPECT_FALSE(dialog.Icon()->pixmap().isNull());
    // The Yes and No buttons carry the names "6" and "7", the same values ConfirmMaintenance
    // returns for them in the next test.
    auto* yes = dialog.findChild<QPushButton*>(QStringLiteral("6"));
    auto* no = dialog.findChild<QPushButton*>(QStringLiteral("7"));
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(yes->text(), QStringLiteral("Yes"));
    EXPECT_EQ(no->text(), QStringLiteral("No"));
}

TEST(ConfirmMaintenance, OnlyYesAnswersSix)
{
    struct Case {
        const char* name;
        std::function<void(MaintenanceTaskDialog*)> answer;
        int expected;
    };
    // Every way of closing except the Yes button, including Escape and the close box, must give 7.
    const Case cases[] = {
        {"Yes", [](MaintenanceTaskDialog* d) { d->findChild<QPushButton*>(QStringLiteral("6"))->click(); }, 6},
        {"No", [](MaintenanceTaskDialog* d) { d->findChild<QPushButton*>(QStringLiteral("7"))->click(); }, 7},
        {"Escape", [](MaintenanceTaskDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 7},
        {"close box", [](MaintenanceTaskDialog* d) { d->close(); }, 7},
    };
    QWidget parent;
    for (const Case& c : cases) {
        // Armed anew for each case, just before the call that opens that case's dialog.
        WhenModal<MaintenanceTaskDialog>(c.answer);
        EXPECT_EQ(ConfirmMaintenance(&parent, QStringLiteral("Reset 2 Devices"), QStringLiteral("Sure?")), c.expected)
            << c.name;
    }
}

TEST(ConfirmMaintenance, ADestructiveCommandWarnsListsTheDevicesAndEnterAnswersNo)
{
    QWidget parent;
    CommandPrompts prompts(&parent);
    struct Case {
        bool warning;
        int enterAnswers;
    };
    // With the warning, No is the default button, so Return answers kButtonNo; without it, Return
    // answers kButtonYes.
    for (const Case& c : {Case{true, kButtonNo}, Case{false, kButtonYes}}) {
        SCOPED_TRACE(c.warning ? "with the warning" : "without the warning");
        MaintenanceQuestion question;
        question.heading = "Factory Default 2 Devices";
        question.question = "Sure?";
        question.devices = {"TRN-B2120  10.0.0.1  02:A7:F1:00:00:01", "KO-IPC210  10.0.0.2  0A:4B:10:00:00:02"};
        question.warning = c.warning;
        // Captures c by reference, so the inspection can compare the shown warning state with the
        // current case before pressing Return.
        WhenModal<MaintenanceTaskDialog>([&](MaintenanceTaskDialog* d) {
            EXPECT_EQ(d->Heading()->text(), QStringLiteral("Factory Default 2 Devices"));
            ASSERT_EQ(d->Devices()->count(), 2);
            EXPECT_EQ(d->Devices()->item(1)->text(), QStringLiteral("KO-IPC210  10.0.0.2  0A:4B:10:00:00:02"));
            EXPECT_EQ(d->Warns(), c.warning);
            EXPECT_EQ(d->Icon()->property("warning").toBool(), c.warning);
            EXPECT_EQ(d->NoButton()->isDefault(), c.warning);
            QTest::keyClick(d, Qt::Key_Return);
        });
        EXPECT_EQ(prompts.ConfirmMaintenance(question), c.enterAnswers) << "warning " << c.warning;
    }
}

TEST(MessageBox, CarriesTheApplicationTitleAndOneOkButton)
{
    CommandPrompts prompts(nullptr);
    QString title;
    QString text;
    int buttons = 0;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        // buttons() returns a Qt size type, which is narrowed to int here; exactly one button
        // means the box offers Ok alone.
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    prompts.ShowMessage("IP range over seleted devices counts. Some Devices do nothing.");
    EXPECT_EQ(title, QStringLiteral("Orvane"));
    EXPECT_EQ(text, QStringLiteral("IP range over seleted devices counts. Some Devices do nothing."));
    EXPECT_EQ(buttons, 1);
}

TEST(AboutBox, NamesTheBuildVersion)
{
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Orvane"));
    auto* text = dialog.findChild<QLabel*>(QString::number(CAboutDlg::kTextId));
    ASSERT_NE(text, nullptr);
    // ORVANE_VERSION is a build macro, so the expected text follows whatever version the build was
    // given.
    EXPECT_EQ(text->text(), QStringLiteral("Orvane v.") + QStringLiteral(ORVANE_VERSION));
    DialogButton(&dialog, kIdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(AboutBox, TextNeedsFourSixteenBitNumbers)
{
    struct Case {
        const char* version;
        const char* expected;
    };
    // AboutText appends " v." and the version only for four dot-separated numbers, each from 0 to
    // 65535. Otherwise it answers the bare name. For example, "2.3.1.65536" exceeds the limit,
    // "2.3" and "2.3.1.6.7" have the wrong count, and "2.3.1." has an empty fourth part.
    for (const Case& c : {Case{"2.3.1.6", "Orvane v.2.3.1.6"}, Case{"10.0.65535.0", "Orvane v.10.0.65535.0"},
                          Case{"", "Orvane"}, Case{"2.3", "Orvane"}, Case{"2.3.1.6.7", "Orvane"},
                          Case{"2.3.1.65536", "Orvane"}, Case{"2.3.x.6", "Orvane"}, Case{"2.3.1.", "Orvane"}}) {
        EXPECT_EQ(AboutText(QStringLiteral("Orvane"), c.version), QString::fromLatin1(c.expected)) << c.version;
    }
}

TEST(FileDialogs, NameFiltersFromTheCommandConstants)
{
    // The input is label|patterns pairs ended by "||". A label without parentheses gets its
    // patterns appended, and ';' between patterns becomes a space. An empty string yields no
    // filters.
    EXPECT_EQ(NameFiltersOf("XML Files (*.xml)|*.xml||"), QStringList{QStringLiteral("XML Files (*.xml)")});
    EXPECT_EQ(NameFiltersOf("Update File|*.xml||"), QStringList{QStringLiteral("Update File (*.xml)")});
    EXPECT_EQ(NameFiltersOf("A|*.a;*.b|B|*.c||"),
              (QStringList{QStringLiteral("A (*.a *.b)"), QStringLiteral("B (*.c)")}));
    EXPECT_TRUE(NameFiltersOf("").isEmpty());
}

class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvane-export-XXXXXX";
        // mkdtemp replaces the XXXXXX in the writable array with a unique suffix and creates the
        // directory, so parallel runs do not share a folder.
        folder_ = ::mkdtemp(pattern);
    }
    // remove_all deletes the folder together with anything a test wrote into it.
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(ExportDialog, OffersDefaultAsAnXmlFileAndAddsTheExtension)
{
    QFileDialog dialog;
    SetUpExportDialog(dialog);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("XML Files (*.xml)")});
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("XML"));
    // Overwrite confirmation must stay on; the next test relies on the question box appearing.
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));

    QString offered;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        // The proposed name is recorded before the directory and selection are changed.
        offered = fs::path(d->selectedFiles().value(0).toStdString()).filename().c_str();
        d->setDirectory(QString::fromStdString(folder_.string()));
        d->selectFile(QStringLiteral("groups"));
        // QFileDialog::accept is protected, so it is reached through the public QDialog
        // declaration; virtual dispatch still runs the file dialog's own accept, which checks the
        // selection and applies the default suffix.
        static_cast<QDialog*>(d)->accept();
    });
    const auto chosen = ChooseExportFile(nullptr);
    // Both the bare name and the name with the suffix count as offering "Default".
    EXPECT_TRUE(offered == QStringLiteral("Default") || offered == QStringLiteral("Default.XML")) << offered;
    ASSERT_TRUE(chosen.has_value());
    // The default suffix is appended to the bare "groups", giving exactly "groups.XML".
    EXPECT_EQ(*chosen, folder_ / "groups.XML");
}

TEST_F(ExportDialog, AsksBeforeOverwritingAndCancelWritesNothing)
{
    const fs::path existing = folder_ / "groups.xml";
    // The temporary stream is flushed and closed at the end of the statement, so the file exists
    // before the dialog opens.
    std::ofstream(existing) << "<Groups></Groups>";

    bool asked = false;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        // Registered inside the file dialog callback, before accept(), because accept() itself
        // opens the overwrite question.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            asked = true;
            box->button(QMessageBox::No)->click();
        });
        d->selectFile(QString::fromStdString(existing.string()));
        static_cast<QDialog*>(d)->accept();  // the question runs inside; No keeps the dialog open
        EXPECT_TRUE(d->isVisible());
        // Rejecting after the refused overwrite makes ChooseExportFile answer an empty optional.
        d->reject();
    });
    EXPECT_FALSE(ChooseExportFile(nullptr).has_value());
    EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace orvane
