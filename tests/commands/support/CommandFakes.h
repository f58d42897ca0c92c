/*
 * Test doubles for the interfaces the commands use. Each recording class appends one entry per
 * call to a public vector, which the test reads afterwards. Public fields such as `result`,
 * `answers`, `status`, `confirmAnswer`, `loginAnswer` and `startSucceeds` set the answers and are
 * changed before the command under test runs. ScriptedPrompts works the real AssignIPDialogModel
 * through its own OnOK, and RecordingRunner runs a plan through ExecutePlan while it can raise the
 * cancel flag. MakerCamera and OnvifCamera build the two kinds of device record the tests start
 * from. No state is shared between the doubles.
 */
#pragma once

// Recording and scripted stand-ins for what the commands talk to.

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/AssignIPDialogModel.h"
#include "commands/CommandRun.h"
#include "commands/DeviceWebClient.h"
#include "commands/HandOffCommands.h"
#include "commands/ICommandPrompts.h"
#include "commands/IDeviceFollowUp.h"
#include "commands/ISearchCommands.h"
#include "core/DeviceCommonInfo.h"

namespace orvane::test {

// Every search-library call as one line of text, e.g.
// "SetAssignIP 1 02:A7:F1:00:00:01 127.0.0.1 127.0.0.5".
class RecordingSearchCommands final : public ISearchCommands {
public:
    int SetAssignIP(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                    const std::string& newIP) override
    {
        return Record("SetAssignIP " + std::to_string(selector) + " " + mac + " " + currentIP + " " + newIP);
    }
    int DeviceAssignIP(std::uint32_t selector, const std::string& serviceURI, const std::string& currentIP,
                       const std::string& newIP, const std::string& user, const std::string& password) override
    {
        return Record("DeviceAssignIP " + std::to_string(selector) + " " + serviceURI + " " + currentIP + " " + newIP +
                      " " + user + " " + password);
    }
    int SetAssignNetwork(std::uint32_t selector, const std::string& mac, const std::string& currentIP,
                         const std::string& newIP, const NetworkSettings& network) override
    {
        // Only the netmask and gateway from NetworkSettings go into the line.
        return Record("SetAssignNetwork " + std::to_string(selector) + " " + mac + " " + currentIP + " " + newIP + " " +
                      network.netmask + " " + network.gateway);
    }
    int DeviceAssignNetwork(std::uint32_t selector, const std::string& serviceURI, const std::string& currentIP,
                            const std::string& newIP, const NetworkSettings& network, const std::string& user,
                            const std::string& password) override
    {
        return Record("DeviceAssignNetwork " + std::to_string(selector) + " " + serviceURI + " " + currentIP + " " +
                      newIP + " " + network.netmask + " " + network.gateway + " " + user + " " + password);
    }
    int SetMaintenanceCmd(std::uint32_t selector, int code, const std::string& mac, const std::string& address) override
    {
        return Record("SetMaintenanceCmd " + std::to_string(selector) + " " + std::to_string(code) + " " + mac + " " +
                      address);
    }
    int DeviceReboot(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                     const std::string& password) override
    {
        return Record("DeviceReboot " + std::to_string(selector) + " " + serviceURI + " " + user + " " + password);
    }
    int DeviceReset(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                    const std::string& password) override
    {
        return Record("DeviceReset " + std::to_string(selector) + " " + serviceURI + " " + user + " " + password);
    }
    int DeviceFactoryDefault(std::uint32_t selector, const std::string& serviceURI, const std::string& user,
                             const std::string& password) override
    {
        return Record("DeviceFactoryDefault " + std::to_string(selector) + " " + serviceURI + " " + user + " " +
                      password);
    }

    // Each call appends to this list in call order and returns `result`. The default is 0; tests
    // set another value to script a failure code.
    std::vector<std::string> calls;
    int result = 0;

private:
    int Record(std::string call)
    {
        calls.push_back(std::move(call));
        return result;
    }
};

// One field for each Post argument, in the same order.
struct WebCall {
    std::string host;
    std::uint16_t port = 0;
    bool useTls = false;
    std::string path;
    std::string body;
    std::string user;
    std::string password;
    std::uint32_t timeoutMs = 0;
};

class RecordingWebClient final : public IDeviceWebClient {
public:
    int Post(const std::string& host, std::uint16_t port, bool useTls, const std::string& path, const std::string& body,
             const std::string& user, const std::string& password, std::uint32_t timeoutMs) override
    {
        calls.push_back({host, port, useTls, path, body, user, password, timeoutMs});
        // When `answers` is false, the call is still recorded but returns 0, as if no reply came.
        // Otherwise it returns `status`, which is 200 unless a test changes it.
        return answers ? status : 0;
    }

    std::vector<WebCall> calls;
    bool answers = true;
    int status = 200;
};

// Answers the dialogs from a script and records what was shown.
class ScriptedPrompts final : public ICommandPrompts {
public:
    bool ShowAssignIPDialog(AssignIPDialogModel& dialog) override
    {
        // Counts every showing and copies the dialog's input before the script runs, so shownInput
        // is what the dialog opened with.
        ++assignDialogs;
        shownInput = dialog.Input();
        if (!fillAssignDialog)
            return false;  // Cancel
        fillAssignDialog(dialog);
        // OK until the dialog accepts; the script gets one more try after a refusal.
        if (dialog.OnOK(*this))
            return true;
        // The retry's OnOK result is returned as it is, so there is never a third try.
        if (retryAssignDialog) {
            retryAssignDialog(dialog);
            return dialog.OnOK(*this);
        }
        return false;
    }

    int ConfirmMaintenance(const MaintenanceQuestion& question) override
    {
        // Keeps the heading and question of every prompt plus the whole last question. It returns
        // confirmAnswer, which is Yes by default.
        confirmations.push_back({question.heading, question.question});
        lastQuestion = question;
        return confirmAnswer;
    }

    bool ShowLoginDialog(std::string& user, std::string& password, const LoginRequest& request) override
    {
        // Records the user and password as passed in, before they are overwritten, so tests can
        // check what was filled in beforehand.
        loginShownWith.push_back({user, password});
        loginRequests.push_back(request);
        // An empty loginAnswer acts as Cancel and leaves user and password untouched.
        if (!loginAnswer)
            return false;
        user = loginAnswer->first;
        password = loginAnswer->second;
        return true;
    }

    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    // Assign IP
    std::function<void(AssignIPDialogModel&)> fillAssignDialog;   // null: Cancel
    std::function<void(AssignIPDialogModel&)> retryAssignDialog;  // after "Invalid IP range"
    int assignDialogs = 0;
    AssignIPDialogInput shownInput;
    // Maintenance
    int confirmAnswer = kButtonYes;
    std::vector<std::pair<std::string, std::string>> confirmations;
    MaintenanceQuestion lastQuestion;
    // Log In
    std::optional<std::pair<std::string, std::string>> loginAnswer;
    std::vector<std::pair<std::string, std::string>> loginShownWith;
    std::vector<LoginRequest> loginRequests;
    // Message boxes
    std::vector<std::string> messages;
};

// Runs plans here and keeps what they were and gave; with `cancelAfter` set, asks to
// cancel once that many devices have started (as the progress window's Cancel would
// while the last of them is being handled).
class RecordingRunner final : public ICommandRunner {
public:
    std::vector<DeviceResult> Run(const CommandPlan& plan) override
    {
        // The cancel flag and start counter are local to each Run. Worked example: with
        // cancelAfter 2, the second start makes started 2 and raises cancel while that device is
        // being handled. A value of 0 cancels on the first start.
        plans.push_back(plan.title);
        std::atomic<bool> cancel{false};
        std::size_t started = 0;
        results = ExecutePlan(plan, cancel, [&](std::size_t) {
            if (cancelAfter && ++started >= *cancelAfter)
                cancel = true;
        });
        // `results` is replaced on each Run, so Outcomes reflects only the last plan.
        return results;
    }

    std::optional<std::size_t> cancelAfter;
    std::vector<std::string> plans;
    std::vector<DeviceResult> results;

    std::vector<DeviceOutcome> Outcomes() const
    {
        std::vector<DeviceOutcome> outcomes;
        for (const DeviceResult& result : results)
            outcomes.push_back(result.outcome);
        return outcomes;
    }
};

// What a command told the follow-up: "ask <mac> <address>" or "anywhere <mac>".
class RecordingFollowUp final : public IDeviceFollowUp {
public:
    void AskAgain(const DeviceCommonInfo& device, const std::string& address) override
    {
        calls.push_back("ask " + device.MAC + " " + address);
    }
    void FollowByHardwareAddress(const DeviceCommonInfo& device) override { calls.push_back("anywhere " + device.MAC); }

    std::vector<std::string> calls;
};

class RecordingLibraries final : public IHandOffLibraries {
public:
    // Each call appends its whole device list or request as one entry.
    void DoQuickSetup(const std::vector<SetupDeviceInfo>& devices) override { quickSetups.push_back(devices); }
    void DoFirmwareUpdate(const std::vector<SetupDeviceInfo>& devices) override { upgrades.push_back(devices); }
    void OpenQuickView(const QuickViewRequest& request) override { quickViews.push_back(request); }

    std::vector<std::vector<SetupDeviceInfo>> quickSetups;
    std::vector<std::vector<SetupDeviceInfo>> upgrades;
    std::vector<QuickViewRequest> quickViews;
};

class RecordingShell final : public IPlatformShell {
public:
    // Every web page opens successfully. Only StartProgram can be scripted to fail, through
    // startSucceeds.
    bool OpenWebPage(const std::string& address) override
    {
        pages.push_back(address);
        return true;
    }
    bool StartProgram(const ProgramLaunch& launch) override
    {
        programs.push_back(launch);
        return startSucceeds;
    }

    std::vector<std::string> pages;
    std::vector<ProgramLaunch> programs;
    bool startSucceeds = true;
};

// A maker's camera: VekModel, plain HTTP on 80, wired address `ip`, active.
inline DeviceCommonInfo MakerCamera(const std::string& mac, const std::string& ip,
                                    DeviceStatus status = DeviceStatus::Connected)
{
    DeviceCommonInfo d;
    d.SetMAC(mac);
    d.ModelName = "VKC-1300";
    d.CustomerModelName = "VKC-1300";
    d.ModelType = std::string(family::VekModel);
    // The host name uses the last two characters of the MAC, so "02:A7:F1:00:00:09" gives
    // "cam-09". A MAC shorter than two characters makes substr throw std::out_of_range.
    d.HostName = "cam-" + mac.substr(mac.size() - 2);
    d.Addresses[DeviceCommonInfo::IP] = ip;
    // Makes `ip` the active address, which the commands read addresses from.
    d.ActiveIPIndex = DeviceCommonInfo::IP;
    d.HTTPSupport = 1;
    d.HTTPPort = 80;
    d.HTTPSPort = 443;
    d.VideoPort = 554;
    d.UserName = "admin";
    d.Password = "qilto";
    d.CheckStatus = status;
    return d;
}

// Another maker's ONVIF camera: no family, found through WS-Discovery.
inline DeviceCommonInfo OnvifCamera(const std::string& mac, const std::string& ip)
{
    DeviceCommonInfo d;
    d.SetMAC(mac);
    d.ModelName = "KO-IPC210";
    d.CustomerModelName = "KO-IPC210";
    d.HostName = "ipc";
    d.Addresses[DeviceCommonInfo::IP] = ip;
    d.ActiveIPIndex = DeviceCommonInfo::IP;
    d.ONVIFSupport = 1;
    d.ONVIFServiceURI = "http://" + ip + "/onvif/device_service";
    d.HTTPSupport = 1;
    d.HTTPPort = 80;
    d.UserName = "root";
    d.Password = "pass";
    d.CheckStatus = DeviceStatus::Connected;
    return d;
}

}  // namespace orvane::test
