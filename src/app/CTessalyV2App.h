#pragma once

// The application object: start-up (one copy per user, the per-user working
// folder, settings, the main frame and its window, the saved placement) and exit.
//
// Threads: user-interface thread only.

#include <filesystem>
#include <memory>

class QWidget;

namespace orvane {

class CMainFrame;
class ICredentialStore;
class LoginBook;
class MiniDumper;
class SingleInstance;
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
};

}  // namespace orvane
