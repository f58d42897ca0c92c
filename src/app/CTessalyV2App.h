#pragma once

// The application object: start-up (one copy per user, the per-user working
// folder, settings, the main frame and its window, the saved placement) and exit.
//
// Threads: user-interface thread only.

#include <memory>

namespace orvane {

class CMainFrame;
class MiniDumper;
class SingleInstance;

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
    void StartScreenshotIfAsked();
    void InstallCrashDumper();

    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<MiniDumper> dumper_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace orvane
