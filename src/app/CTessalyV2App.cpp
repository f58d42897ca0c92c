#include "app/CTessalyV2App.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QEvent>
#include <QSettings>
#include <QTimer>

#include "app/ScreenshotTour.h"
#include "batch/BatchoraAPI.h"
#include "batch/HandOffLibraries.h"
#include "checking/CheckerSettings.h"
#include "commands/RemoteSetup.h"
#include "core/AppFolders.h"
#include "core/ModelCatalog.h"
#include "core/ModelListVersion.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/SiteLogins.h"
#include "crash/DumpFolder.h"
#include "crash/MiniDumper.h"
#include "commands/DeviceCtrler.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CSettingsDlg.h"
#include "dialogs/CUpdateModelList.h"
#include "dialogs/CommandPrompts.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/GroupNameDlg.h"
#include "discovery/DiscoverySettings.h"
#include "search/DiscoveryTargets.h"
#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/CToolSearchFilterWnd.h"
#include "secrets/SystemCredentialStore.h"
#include "ui/DiscoveryService.h"
#include "ui/LoginBook.h"
#include "ui/SiteSettingsApply.h"
#include "ui/SingleInstance.h"
#include "ui/WorkingFolder.h"
#include "views/CommandIds.h"
#include "views/DeviceListModel.h"

namespace orvane {

CTessalyV2App::CTessalyV2App() = default;

CTessalyV2App::~CTessalyV2App() = default;

bool CTessalyV2App::InitInstance()
{
    instance_ = std::make_unique<SingleInstance>(SingleInstance::DefaultName(), SingleInstance::DefaultLockFolder());
    QString lockProblem;
    switch (instance_->Acquire(&lockProblem)) {
    case SingleInstance::LockResult::Acquired: break;
    case SingleInstance::LockResult::AnotherCopyRuns:
        // It comes to the front, this one ends without a word.
        instance_->ActivateRunning();
        instance_.reset();
        return false;
    case SingleInstance::LockResult::Failed:
        // Not another copy: say what is wrong rather than end silently.
        ShowMessageBox(nullptr, lockProblem.toStdString(), MessageIcon::Critical);
        instance_.reset();
        return false;
    }

    // The working folder holds "config" and the model list, which is loaded once here and
    // shared by the finder, the checker and the quick view.
    MainFrameOptions options;
    const std::filesystem::path folder = WorkingFolder::Location();
    modelListFile_ = std::filesystem::path(ModelCatalog::kFileName);
    if (WorkingFolder::Prepare(folder, WorkingFolder::ShippedModelLists())) {
        options.workingFolder = folder;
        modelListFile_ = folder / ModelCatalog::kFileName;
    }
    catalog_ = ModelCatalog::LoadShared(PathToUtf8(modelListFile_));
    // Tests and demos keep every search on loopback with it; read once, here.
    if (const char* targets = std::getenv(kDiscoveryTargetsVariable))
        targetsOverride_ = targets;
    LoadSettings();
    InstallCrashDumper();

    // Passwords go to the system's secret store, or stay in memory when there is none.
    secrets_ = MakeSystemCredentialStore();
    if (!secrets_->Persistent())
        std::fprintf(stderr, "orvane: no secret store (%s); passwords are kept only while Orvane runs\n",
                     secrets_->Problem().c_str());
    logins_ = std::make_unique<LoginBook>(Settings::Global(), *secrets_);

    options.makeHandOffLibraries = [this]() -> std::unique_ptr<IHandOffLibraries> {
        BatchoraOptions batch;
        batch.quickSetup.loginChanged = [this](const SetupDeviceInfo& device) { KeepQuickSetupLogin(device); };
        return std::make_unique<HandOffLibraries>(batch, PathToUtf8(modelListFile_));
    };
    options.settings = [this](QWidget* parent) { ShowSettings(parent); };
    options.newDeviceLogin = [] { return DiscoveryLoginsFromSettings(Settings::Global()).newDevice; };
    options.startSearchKind = StartKindFromText(Settings::Global().Get(settings_keys::DiscoveryStartKinds));
    options.makePrompts = [](QWidget* parent) -> std::unique_ptr<ICommandPrompts> {
        return std::make_unique<CommandPrompts>(parent);
    };
    options.updateModelList = [](QWidget* parent) {
        ModelListUpdateOptions update;
        update.server = Settings::Global().Get(settings_keys::ModelListUpdateServer);
        CUpdateModelList dialog(parent, update);
        dialog.exec();
    };
    options.about = [](QWidget* parent) {
        CAboutDlg dialog(parent);
        dialog.exec();
    };
    options.groupNamePrompt = [](QWidget* parent, std::string& name) {
        GroupNameDlg dialog(name, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        name = dialog.Name();
        return true;
    };
    options.exportFilePrompt = [](QWidget* parent, std::string& path) {
        const std::optional<std::filesystem::path> chosen = ChooseExportFile(parent, QString::fromStdString(path));
        if (!chosen)
            return false;
        path = PathToUtf8(*chosen);
        return true;
    };
    options.importFilePrompt = [](QWidget* parent, std::string& path) {
        const std::optional<std::filesystem::path> chosen = ChooseImportFile(parent);
        if (!chosen)
            return false;
        path = PathToUtf8(*chosen);
        return true;
    };
    LoginBook* book = logins_.get();
    options.makeDiscovery = [this, book](DeviceInfoDB& database,
                                         MorvexDeviceSpec& store) -> std::unique_ptr<IDiscoveryService> {
        const SearchSettings now = SettingsForSearch();
        DeviceFinderOptions finder;
        finder.catalog = catalog_;
        finder.reach = now.reach;
        finder.logins = now.logins;
        DeviceCheckerOptions checker;
        checker.catalog = catalog_;
        checker.setupCode = now.setupCode;
        return std::make_unique<DiscoveryService>(
            database, store, std::move(finder), std::move(checker), [book] { return book->CheckerLoginsForSearch(); },
            DeviceFollowUpOptions{}, [this] { return SettingsForSearch(); });
    };
    frame_ = std::make_unique<CMainFrame>(std::move(options));
    if (!frame_->Create()) {
        frame_.reset();
        return false;
    }
    CMainFrame* frame = frame_.get();
    instance_->Listen([frame] {
        frame->showNormal();
        frame->raise();
        frame->activateWindow();
    });
    frame_->show();
    frame_->ApplySavedPlacement();
    CreateSetupLoaders();
    StartScreenshotIfAsked();
    return true;
}

int CTessalyV2App::ExitInstance()
{
    frame_.reset();
    // After the frame: the checker told the book of logins until it stopped.
    logins_.reset();
    secrets_.reset();
    // The dumper lives as long as the frame.
    dumper_.reset();
    instance_.reset();
    DestroySetupLoaders();
    return 0;
}

void CTessalyV2App::InstallCrashDumper()
{
    // A fatal signal anywhere in the process leaves a dump in the machine's shared
    // folder when it can be made, else beside the program, else in the user's folder.
    dumper_.reset();
    dumper_ = std::make_unique<MiniDumper>();
    const std::filesystem::path folder = ChooseDumpFolder();
    if (!folder.empty())
        dumper_->SetDumpFolder(PathToUtf8(folder));
}

void CTessalyV2App::LoadSettings()
{
    // The core's settings (device login default, discovery targets...) as the user
    // stored them in the settings file (docs/settings.md), which orvane-scan reads too.
    settingsFile_ = DefaultSettingsFile();
    Settings::ValueMap values;
    std::error_code error;
    if (!settingsFile_.empty() && std::filesystem::exists(settingsFile_, error)) {
        if (!ReadSettingsFile(settingsFile_, values))
            std::fprintf(stderr, "orvane: cannot read %s; the defaults apply\n", PathToUtf8(settingsFile_).c_str());
    } else {
        // Earlier versions kept them in the platform's settings store; they are taken
        // over from there until the Settings dialog first writes the file.
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope,
                         QString::fromLatin1(CMainFrame::kLegacySettingsRoot), QString::fromLatin1(CMainFrame::kTitle));
        stored.beginGroup(QStringLiteral("Settings"));
        for (const QString& key : stored.allKeys())
            values[key.toStdString()] = stored.value(key).toString().toStdString();
        stored.endGroup();
    }
    Settings& settings = Settings::Global();
    RegisterDiscoveryDefaults(settings);
    RegisterCheckerDefaults(settings);
    if (!values.empty())
        settings.LoadValues(values);
}

SearchSettings CTessalyV2App::SettingsForSearch() const
{
    const Settings& settings = Settings::Global();
    SearchSettings now;
    now.reach = SearchReachFromSettings(settings, targetsOverride_);
    now.logins = DiscoveryLoginsFromSettings(settings);
    now.setupCode = CheckerSetupCode(settings);
    return now;
}

void CTessalyV2App::ShowSettings(QWidget* parent)
{
    Settings& settings = Settings::Global();
    SiteSettingsForm form = ReadSiteSettings(settings);
    form.logins = logins_->SiteLogins();
    CSettingsDlg::Context context;
    context.secretsPersistent = logins_->Persistent();
    context.modelList = ReadModelListStamp(modelListFile_);
    context.factory = FactorySiteLogin(settings);
    context.apply = [this, &settings](const SiteSettingsForm& accepted) {
        return ApplySiteSettings(accepted, settings, *logins_, settingsFile_);
    };
    CSettingsDlg dialog(std::move(form), std::move(context), parent);
    dialog.exec();
}

void CTessalyV2App::KeepQuickSetupLogin(const SetupDeviceInfo& device)
{
    if (frame_)
        logins_->KeepLogin(frame_->Ctrler(), device.mac, Credential{device.user, device.password});
}

namespace {

// Says once, on standard error, that the window was first painted: scripts/perf times
// the application's start-up by this line.
class FirstPaintReporter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            std::fprintf(stderr, "orvane: window painted\n");
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void CTessalyV2App::StartScreenshotIfAsked()
{
    // For the documentation: ORVANE_SCREENSHOT=<file.png> saves a picture of the
    // window once ORVANE_SCREENSHOT_DEVICES devices (default 1) show in the grid and
    // nine in ten of them were checked (or after ORVANE_SCREENSHOT_TIMEOUT seconds),
    // then exits through File > Exit. With ORVANE_SCREENSHOT_ALL_DEVICES=1 it first
    // does what a user would to see every kind of device: picks "All Device" and
    // refreshes once the first search has found something. It also says on standard
    // error when the window is first painted and when it starts to leave.
    // ORVANE_SCREENSHOT_TOUR=<folder>: the user's guide's pictures (see ScreenshotTour).
    if (const QString tour = qEnvironmentVariable("ORVANE_SCREENSHOT_TOUR"); !tour.isEmpty()) {
        const int devices = std::max(1, qEnvironmentVariableIntValue("ORVANE_SCREENSHOT_DEVICES"));
        (new ScreenshotTour(*frame_, tour))->Start(devices, 120);
        return;
    }
    const QString path = qEnvironmentVariable("ORVANE_SCREENSHOT");
    if (path.isEmpty())
        return;
    frame_->installEventFilter(new FirstPaintReporter(frame_.get()));
    const int wanted = std::max(1, qEnvironmentVariableIntValue("ORVANE_SCREENSHOT_DEVICES"));
    const int timeoutSeconds = qEnvironmentVariableIsSet("ORVANE_SCREENSHOT_TIMEOUT")
                                   ? qEnvironmentVariableIntValue("ORVANE_SCREENSHOT_TIMEOUT")
                                   : 120;
    const bool allDevices = qEnvironmentVariableIntValue("ORVANE_SCREENSHOT_ALL_DEVICES") == 1;
    auto* timer = new QTimer(frame_.get());
    auto started = std::make_shared<QElapsedTimer>();
    auto refreshed = std::make_shared<bool>(!allDevices);
    started->start();
    QObject::connect(timer, &QTimer::timeout, frame_.get(), [=, this] {
        DeviceList devices;
        frame_->Database().CopyAll(devices);
        if (!*refreshed) {
            if (devices.empty() || started->elapsed() < 3000)
                return;
            *refreshed = true;
            frame_->SearchFilterWnd()->SetCurrentSelection(CToolSearchFilterWnd::kAllDevice);
            frame_->OnCommand(cmd::kRefresh);
            return;
        }
        const auto checked = std::count_if(devices.begin(), devices.end(), [](const DeviceCommonInfo& device) {
            return device.CheckStatus != DeviceStatus::NotChecked;
        });
        const bool ready = frame_->ListView().Model().RecordCount() >= static_cast<std::size_t>(wanted) &&
                           checked * 10 >= static_cast<long>(devices.size()) * 9;
        if (!ready && started->elapsed() < timeoutSeconds * 1000LL)
            return;
        timer->stop();
        std::fprintf(stderr, "orvane: picture taken with %zu rows, %zu devices, %ld checked%s\n",
                     frame_->ListView().Model().RecordCount(), devices.size(), static_cast<long>(checked),
                     ready ? "" : " (timed out)");
        // Two more seconds (ORVANE_SCREENSHOT_SETTLE) for the last notifications to be
        // drawn; scripts/perf lets the window sit idle longer to count its requests.
        const int settleSeconds = qEnvironmentVariableIsSet("ORVANE_SCREENSHOT_SETTLE")
                                      ? std::max(0, qEnvironmentVariableIntValue("ORVANE_SCREENSHOT_SETTLE"))
                                      : 2;
        QTimer::singleShot(settleSeconds * 1000, frame_.get(), [this, path] {
            frame_->grab().save(path, "PNG");
            std::fprintf(stderr, "orvane: leaving\n");
            frame_->Exit();
        });
    });
    timer->start(500);
}

}  // namespace orvane
