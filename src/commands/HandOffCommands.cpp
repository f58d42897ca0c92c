/*
 * Turns the selected device records into exactly what each receiver gets and applies each
 * command's selection rules before calling it. The builders share ChooseWebPort, so the setup
 * list, quick view, web address and upgrade launch all pick the same port and protocol for a
 * device. A command whose selection has the wrong size, or whose receiver is null, returns false
 * and calls nothing. Log-in alone builds a CommandPlan: each step stores the login through
 * DeviceCtrler and may then check the device, and the result counts the steps that ended Done.
 */
#include "commands/HandOffCommands.h"

#include <algorithm>

#include "commands/DeviceCtrler.h"
#include "commands/ICommandPrompts.h"
#include "commands/SharedModule.h"
#include "commands/WebPort.h"
#include "search/DiscoveryTargets.h"

namespace orvane {

namespace {

// The active address in its canonical dotted form, or none when it is not one.
std::optional<std::string> CheckedIpv4(const std::string& text)
{
    // Only text that ParseIpv4Address accepts is returned, and then as FormatIpv4Address writes
    // the parsed number rather than as the device gave it.
    std::uint32_t address = 0;
    if (!ParseIpv4Address(text, address))
        return std::nullopt;
    return FormatIpv4Address(address);
}

}  // namespace

std::vector<SetupDeviceInfo> BuildSetupDeviceInfos(const DeviceList& devices)
{
    std::vector<SetupDeviceInfo> infos;
    infos.reserve(devices.size());
    for (const DeviceCommonInfo& device : devices) {
        SetupDeviceInfo info;
        info.modelName = device.ModelName;
        info.modelType = device.ModelType;
        info.address = device.ActiveIP();
        const std::optional<WebPort> web = ChooseWebPort(device);
        // A device with no web port is still listed: its port falls back to HTTPPort and secure
        // stays false.
        info.port = web ? web->port : device.HTTPPort;
        info.user = device.UserName;
        info.password = device.Password;
        // Secure is true only when a web port was chosen and that port uses TLS.
        info.secure = web && web->useTls;
        info.mac = device.MAC;
        infos.push_back(std::move(info));
    }
    return infos;
}

QuickViewRequest BuildQuickViewRequest(const DeviceCommonInfo& device, bool showingOnvif)
{
    QuickViewRequest request;
    request.user = device.UserName;
    request.password = device.Password;
    // A known-family device goes to the maker's viewer unless the grid shows the ONVIF node. Any
    // other device goes to ONVIF when it supports ONVIF; otherwise the request keeps kind None and
    // an empty address.
    if (device.IsKnownFamily() && !showingOnvif) {
        request.kind = kQuickViewKindMaker;
        // The kind is set to maker even when no web port is found; the address then stays empty.
        if (const std::optional<WebPort> web = ChooseWebPort(device))
            request.address = std::string(web->useTls ? "https://" : "http://") + device.ActiveIP() + ":" +
                              std::to_string(web->port) + "/config.txt";
    } else if (device.ONVIFSupport != 0) {
        request.kind = kQuickViewKindOnvif;
        request.address = device.ServiceURIForActiveIP();
    }
    // The address is truncated rather than rejected, so an over-long address still opens the
    // viewer with its first kQuickViewAddressMax bytes.
    if (request.address.size() > kQuickViewAddressMax)
        request.address.resize(kQuickViewAddressMax);
    return request;
}

std::optional<std::string> WebPageAddress(const DeviceCommonInfo& device)
{
    const std::optional<WebPort> web = ChooseWebPort(device);
    if (!web)
        return std::nullopt;
    const std::optional<std::string> address = CheckedIpv4(device.ActiveIP());
    const std::optional<std::uint16_t> port = TcpPort(web->port);
    if (!address || !port)
        return std::nullopt;
    return std::string(web->useTls ? "https://" : "http://") + *address + ":" + std::to_string(*port);
}

ProgramLaunch EmergencyUpgradeLaunch(const DeviceCommonInfo& device, const std::string& folder)
{
    ProgramLaunch launch;
    launch.program = JoinPath(folder, ProgramFileName(kEmergencyUpgradeProgram));
    // The wired address is used, not ActiveIP(); EmergencyUpgradeCommand checks this same value
    // before launching.
    launch.arguments = {device.Address(DeviceCommonInfo::IP)};
    // The web port the device serves, so the window need not guess 80 for a device
    // that serves HTTPS only. Numbers only: no device text becomes an option.
    if (const std::optional<WebPort> web = ChooseWebPort(device)) {
        // A port that TcpPort rejects adds neither option, so the program then gets only the
        // address.
        if (const std::optional<std::uint16_t> port = TcpPort(web->port)) {
            launch.arguments.push_back("--port=" + std::to_string(*port));
            if (web->useTls)
                launch.arguments.push_back("--https");
        }
    }
    launch.workingFolder = folder;
    return launch;
}

bool RemoteSetupCommand(const DeviceList& selected, bool showingOnvif, std::uintptr_t parentWindow,
                        IHandOffLibraries* libraries, RemoteSetupOpener open)
{
    // An empty selection opens nothing.
    if (selected.empty())
        return false;
    // Several devices always go to quick setup, whatever their ports; only a single device needs a
    // web port. With no libraries, false is returned.
    if (selected.size() > 1) {
        if (libraries == nullptr)
            return false;
        libraries->DoQuickSetup(BuildSetupDeviceInfos(selected));
        return true;
    }
    const DeviceCommonInfo& device = selected.front();
    const std::optional<WebPort> web = ChooseWebPort(device);
    if (!web || open == nullptr)
        return false;
    // The opener gets useHttps as 1 or 0 and VideoPort as its second port, and its own result
    // becomes the command's result.
    return open(device, parentWindow, web->port, device.VideoPort, web->useTls ? 1 : 0, device.UserName,
                device.Password, showingOnvif);
}

bool UpgradeFirmwareCommand(const DeviceList& selected, IHandOffLibraries* libraries)
{
    // Any number of devices, at least one, goes to the firmware upgrade.
    if (selected.empty() || libraries == nullptr)
        return false;
    libraries->DoFirmwareUpdate(BuildSetupDeviceInfos(selected));
    return true;
}

bool QuickViewCommand(const DeviceList& selected, bool showingOnvif, IHandOffLibraries* libraries)
{
    // Quick view needs exactly one selected device; with none or several, nothing opens.
    if (selected.size() != 1 || libraries == nullptr)
        return false;
    libraries->OpenQuickView(BuildQuickViewRequest(selected.front(), showingOnvif));
    return true;
}

bool OpenWebPageCommand(const DeviceList& selected, IPlatformShell* shell)
{
    if (selected.empty() || shell == nullptr)
        return false;
    // Only the first selected device is opened, however many are selected.
    const std::optional<std::string> address = WebPageAddress(selected.front());
    if (!address)
        return false;
    // OpenWebPage's result is not checked, so true means the request was made.
    shell->OpenWebPage(*address);
    return true;
}

bool EmergencyUpgradeCommand(const DeviceList& selected, const std::string& programFolder, IPlatformShell* shell)
{
    if (selected.size() != 1 || shell == nullptr)
        return false;
    // The address comes from the device: only a dotted IPv4 address is passed on, so
    // no device text can become an option of the program (its toolkit reads options
    // such as "-stylesheet=..." before the program sees its argument).
    if (!CheckedIpv4(selected.front().Address(DeviceCommonInfo::IP)))
        return false;
    // StartProgram's result is ignored, so true means only that a start was attempted.
    shell->StartProgram(EmergencyUpgradeLaunch(selected.front(), programFolder));
    return true;
}

LoginRequest DescribeLogin(const DeviceList& selected)
{
    LoginRequest request;
    if (selected.size() == 1) {
        const DeviceCommonInfo& device = selected.front();
        // The active address is preferred, with the wired one as fallback. A device with no model
        // name, no address and no MAC is described as just "the device".
        std::string address = device.ActiveIP();
        if (address.empty())
            address = device.Address(DeviceCommonInfo::IP);
        request.subject = device.ModelName.empty() ? std::string("the device") : device.ModelName;
        if (!address.empty())
            request.subject += " at " + address;
        if (!device.MAC.empty())
            request.subject += " (" + device.MAC + ")";
        // The refusal quotes the stored UserName, the login that was refused, not the one about to
        // be entered.
        if (device.CheckStatus == DeviceStatus::NeedLogin)
            request.refusal = "The device refused the login of user \"" + device.UserName + "\".";
        return request;
    }
    // For example, three devices of which two need a login give "3 devices" and "2 of them refused
    // their login."; when none need one, refusal stays empty.
    request.subject = std::to_string(selected.size()) + " devices";
    const auto refused = std::count_if(selected.begin(), selected.end(), [](const DeviceCommonInfo& device) {
        return device.CheckStatus == DeviceStatus::NeedLogin;
    });
    if (refused > 0)
        request.refusal = std::to_string(refused) + " of them refused their login.";
    return request;
}

int LogInCommand(const DeviceList& selected, DeviceCtrler& ctrler, ICommandPrompts& prompts, ICommandRunner* runner,
                 const CheckDeviceNow& checkNow)
{
    if (selected.empty())
        return 0;
    std::string user;
    std::string password;
    // The dialog is prefilled only for a single device; with several devices it starts empty.
    if (selected.size() == 1) {
        user = selected.front().UserName;
        password = selected.front().Password;
    }
    // Cancel returns 0 with no record changed.
    if (!prompts.ShowLoginDialog(user, password, DescribeLogin(selected)))
        return 0;
    CommandPlan plan;
    plan.title = kLogInTitle;
    for (const DeviceCommonInfo& device : selected) {
        DeviceStep step;
        step.device = device;
        // The step copies the login, the device and checkNow, so a runner may run it later; ctrler
        // is captured by reference and must outlive the run.
        step.run = [user, password, device, checkNow, &ctrler]() -> StepResult {
            // LoginDevice is false when the database has no record of the device, or when the
            // controller has no database.
            if (!ctrler.LoginDevice(user, password, device))
                return {DeviceOutcome::Failed, "no longer in the device list"};
            if (!checkNow)
                return StepResult::Changed();  // checked again with the new login
            const std::optional<DeviceStatus> status = checkNow(device);
            if (!status)
                return StepResult::Changed();  // not checked here: the follow-up checks it
            // A refused login or no answer fails the step, and Connected returns the default
            // result. NotChecked falls through and counts as changed, so the follow-up checks it.
            switch (*status) {
            case DeviceStatus::NeedLogin: return {DeviceOutcome::Failed, "the device refused the login"};
            case DeviceStatus::ConnectionFailed: return {DeviceOutcome::Failed, "no answer from the device"};
            case DeviceStatus::Connected: return {};
            case DeviceStatus::NotChecked: break;
            }
            return StepResult::Changed();  // not checked yet: the follow-up checks it
        };
        plan.steps.push_back(std::move(step));
    }
    DirectCommandRunner direct;
    // With no runner, the steps run here through a DirectCommandRunner. Only outcome Done is
    // counted.
    return CountOutcome((runner != nullptr ? *runner : direct).Run(plan), DeviceOutcome::Done);
}

}  // namespace orvane
