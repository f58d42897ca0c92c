#include "commands/AssignIPCommand.h"

#include <array>
#include <optional>
#include <memory>

#include "commands/AssignIPDialogModel.h"
#include "commands/DeviceCtrler.h"
#include "commands/DeviceWebClient.h"
#include "commands/ICommandPrompts.h"
#include "commands/ISearchCommands.h"
#include "commands/WebPort.h"
#include "search/Nexara.h"

namespace orvane {

namespace {

constexpr int kOnvifCredentialsRefused = 10;
constexpr int kHttpOk = 200;
constexpr int kHttpUnauthorized = 401;

std::string Dotted(const std::array<int, 3>& prefix, int last)
{
    return std::to_string(prefix[0]) + "." + std::to_string(prefix[1]) + "." + std::to_string(prefix[2]) + "." +
           std::to_string(last);
}

// Tells the device over its web interface whether to use DHCP. A device that serves
// no web protocol (or announces no usable port) gets no request.
std::optional<int> PostDhcp(IDeviceWebClient& web, const DeviceCommonInfo& device, const std::string& body,
                            std::uint32_t timeoutMs)
{
    const auto webPort = ChooseWebPort(device);
    if (!webPort)
        return std::nullopt;
    const auto port = TcpPort(webPort->port);
    if (!port)
        return std::nullopt;
    return web.Post(device.Address(DeviceCommonInfo::IP), *port, webPort->useTls, kNetworkSettingPath, body,
                    device.UserName, device.Password, timeoutMs);
}

}  // namespace

std::string DhcpRequestBody(int dhcp)
{
    return "app=set&net_dhcp=" + std::to_string(dhcp);
}

StepResult SearchCallResult(int code, bool onvif)
{
    if (code == kNexaraOk)
        return {};
    if (onvif)
        return {DeviceOutcome::Failed, code == kOnvifCredentialsRefused
                                           ? "the device refused the login"
                                           : "the ONVIF request failed (code " + std::to_string(code) + ")"};
    switch (code) {
    case kNexaraNoReply: return {DeviceOutcome::Failed, "no answer from the device"};
    case kNexaraRefused: return {DeviceOutcome::Failed, "the device refused the command"};
    case kNexaraNetworkError: return {DeviceOutcome::Failed, "network error: the command could not be sent"};
    case kNexaraBadTargets: return {DeviceOutcome::Failed, "the discovery targets are not valid"};
    case kNexaraBadArgument: return {DeviceOutcome::Failed, "the device's hardware address or address is missing"};
    default: return {DeviceOutcome::Failed, "the command failed (code " + std::to_string(code) + ")"};
    }
}

StepResult WebRequestResult(int status)
{
    if (status == kHttpOk)
        return {};
    if (status == 0)
        return {DeviceOutcome::Failed, "no answer from the device's web interface"};
    if (status == kHttpUnauthorized)
        return {DeviceOutcome::Failed, "the device refused the login"};
    return {DeviceOutcome::Failed, "the device's web interface answered " + std::to_string(status)};
}

int AssignIPAddress(const DeviceList& selected, ISearchCommands& search, IDeviceWebClient* web, DeviceCtrler& ctrler,
                    ICommandPrompts& prompts, const AssignIPOptions& options, ICommandRunner* runner)
{
    if (selected.empty())
        return 0;
    const DeviceCommonInfo& shown = selected.front();
    AssignIPDialogModel dialog(AssignIPDialogInput::FromSelection(selected));
    if (!prompts.ShowAssignIPDialog(dialog) || !dialog.Accepted())
        return 0;
    const bool dhcp = dialog.Dhcp() != 0;
    // With DHCP the range plays no part: every device that can take DHCP is told.
    if (!dhcp && dialog.Count() < static_cast<int>(selected.size()))
        prompts.ShowMessage(kIPRangeOverCountText);

    // The run's own web client unless the caller lends one; steps of one run never
    // run at the same time.
    std::shared_ptr<IDeviceWebClient> client;
    if (web != nullptr)
        client = std::shared_ptr<IDeviceWebClient>(web, [](IDeviceWebClient*) {});
    else
        client = std::make_shared<HttpDeviceWebClient>();

    // How devices are re-addressed is decided once, by the device the dialog showed.
    const bool byOnvif = !shown.IsKnownFamily() && shown.ONVIFSupport != 0;
    const std::array<int, 3> prefix = dialog.FirstThree();
    const std::string body = DhcpRequestBody(dhcp ? 1 : 0);
    const std::uint32_t timeoutMs = options.webTimeoutMs;

    CommandPlan plan;
    plan.title = kAssignIPTitle;
    plan.pause = options.pause;
    int current = dialog.CurrentLast();
    bool rangeUsedUp = false;
    for (const DeviceCommonInfo& device : selected) {
        DeviceStep step;
        step.device = device;
        if (dhcp) {
            if (!CanTakeDhcp(device)) {
                step.skipReason = "cannot take DHCP (needs a connected device of the maker's families)";
            } else {
                step.run = [client, body, timeoutMs, device, &ctrler]() -> StepResult {
                    const std::optional<int> status = PostDhcp(*client, device, body, timeoutMs);
                    if (!status)
                        return {DeviceOutcome::Failed, "the device serves no web interface"};
                    StepResult result = WebRequestResult(*status);
                    ctrler.MarkUnchecked(device);
                    result.changed = result.outcome == DeviceOutcome::Done;
                    return result;
                };
            }
        } else if (rangeUsedUp) {
            step.skipReason = "beyond the end of the address range";
        } else if (!byOnvif && device.MAC.empty()) {
            // The maker's assignment names the device by its hardware address.
            step.skipReason = "its hardware address is not known yet";
        } else {
            const std::string newIP = Dotted(prefix, current);
            step.run = [client, body, timeoutMs, device, newIP, byOnvif, &search, &ctrler]() -> StepResult {
                const std::string currentIP = device.Address(DeviceCommonInfo::IP);
                // Whatever the web request's outcome: a device without a web interface
                // still takes the address from the search library.
                PostDhcp(*client, device, body, timeoutMs);
                const int code = byOnvif ? search.DeviceAssignIP(kSearchProtocolOnvif, device.ServiceURIForActiveIP(),
                                                                 currentIP, newIP, device.UserName, device.Password)
                                         : search.SetAssignIP(kSearchProtocolMaker, device.MAC, currentIP, newIP);
                ctrler.MarkUnchecked(device);
                StepResult result = SearchCallResult(code, byOnvif);
                if (result.outcome == DeviceOutcome::Done)
                    result = StepResult::Changed(newIP);
                return result;
            };
            current += dialog.Step();
            rangeUsedUp =
                (dialog.Step() > 0 && current > dialog.EndLast()) || (dialog.Step() < 0 && current < dialog.EndLast());
        }
        plan.steps.push_back(std::move(step));
    }

    DirectCommandRunner direct;
    const std::vector<DeviceResult> results = (runner != nullptr ? *runner : direct).Run(plan);
    return CountOutcome(results, DeviceOutcome::Done) + CountOutcome(results, DeviceOutcome::Failed);
}

}  // namespace orvane
