#pragma once

// The application object: start-up (one copy per user, the per-user working
// folder, settings, the main frame and its window, the saved placement) and exit.
//
// Threads: user-interface thread only.

#include <filesystem>
#include <memory>
#include <string>

class QWidget;

namespace orvane {

class CMainFrame;
class ICredentialStore;
class LoginBook;
class MiniDumper;
class ModelCatalog;
class SingleInstance;
struct SearchSettings;
struct SetupDeviceInfo;

class CTessalyV2App {
public:
    CTessalyV2App();
    ~CTessalyV2App();
    CTessalyV2App(const CTessalyV2App&) = delete;
    CTessalyV2App& operator=(const CTessalyV2App&) = delete;

    // False ends the process at once (a second copy, or no window could be made).
    bool InitInstance();
    // After the event loop: releases what start-up took.
    int ExitInstance();

    CMainFrame* MainFrame() const { return frame_.get(); }

private:
    void LoadSettings();
    // What a search starting now is given: the settings as they are now, the targets of
    // ORVANE_DISCOVERY_TARGETS (read at start-up) in place of the setting when set.
    SearchSettings SettingsForSearch() const;
    // File > Settings...: the dialog, then what it changed is stored.
    void ShowSettings(QWidget* parent);
    // Quick Setup gave a device a new password: its record and the remembered login follow.
    void KeepQuickSetupLogin(const SetupDeviceInfo& device);
    void StartScreenshotIfAsked();
    void InstallCrashDumper();

    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<MiniDumper> dumper_;
    std::unique_ptr<ICredentialStore> secrets_;
    std::unique_ptr<LoginBook> logins_;
    std::unique_ptr<CMainFrame> frame_;
    std::filesystem::path settingsFile_;
    // The installed model list, loaded once and shared by the finder and the checker; a
    // list the update installs applies from the next start.
    std::filesystem::path modelListFile_;
    std::shared_ptr<const ModelCatalog> catalog_;
    std::string targetsOverride_;
};

}  // namespace orvane
