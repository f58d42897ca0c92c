/*
 * Runs the Assign IP command from its dialog to its per-device results. AssignIPAddress builds the
 * dialog model from the selection, and after the user accepts, turns each preview row into one
 * step of a CommandPlan: skipped, a DHCP request over the web interface, or a fixed address
 * through the search library. The plan then goes to a runner. SearchCallResult and
 * WebRequestResult turn raw codes into StepResults, and VerifiedResult turns the answer check made
 * after an assignment into a conflict. Each step holds its own copies of the device, body, timeout
 * and network, and shares one web client through a shared_ptr; search and ctrler are held by
 * reference, so they must outlive the run.
 */
#include "commands/AssignIPCommand.h"

#include <array>
#include <optional>
#include <memory>

#include "commands/AddressRules.h"
#include "commands/AssignIPDialogModel.h"
#include "commands/DeviceCtrler.h"
#include "commands/DeviceWebClient.h"
#include "commands/ICommandPrompts.h"
#include "commands/ISearchCommands.h"
#include "commands/WebPort.h"
#include "search/Nexara.h"

namespace orvane {

namespace {

// SearchCallResult gives the ONVIF code named here its own login message; every other ONVIF code
// is reported by number.
constexpr int kOnvifCredentialsRefused = 10;
constexpr int kHttpOk = 200;
constexpr int kHttpUnauthorized = 401;

// Tells the device over its web interface whether to use DHCP. A device that serves
// no web protocol (or announces no usable port) gets no request.
std::optional<int> PostDhcp(IDeviceWebClient& web, const DeviceCommonInfo& device, const std::string& body,
                            std::uint32_t timeoutMs)
{
    // A missing web port, and one TcpPort cannot use, both end in nothing, which callers read as
    // "no web interface"; this is kept apart from status 0, which means no reply.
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

// For example, DhcpRequestBody(1) gives "app=set&net_dhcp=1" and DhcpRequestBody(0) gives
// "app=set&net_dhcp=0".
std::string DhcpRequestBody(int dhcp)
{
    return "app=set&net_dhcp=" + std::to_string(dhcp);
}

// kNexaraOk yields a default StepResult, which AssignIPAddress reads as Done. ONVIF codes are
// judged apart from the maker's codes: for example, ONVIF code 3 gives "the ONVIF request failed
// (code 3)".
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

// Only 200 counts as Done. For example, 500 gives "the device's web interface answered 500".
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
    AssignIPDialogModel dialog(
        AssignIPDialogInput::FromSelection(selected, options.knownDevices ? options.knownDevices() : DeviceList{},
                                           options.adapters ? options.adapters() : std::vector<LaptopAdapter>{}));
    // Both the prompt's return and Accepted must hold; Accepted becomes true only when OnOK
    // passes, so a dialog closed any other way builds no plan.
    if (!prompts.ShowAssignIPDialog(dialog) || !dialog.Accepted())
        return 0;
    // The range warning only matters for fixed addresses; devices past the range's end still
    // appear, as skipped rows.
    const bool dhcp = dialog.Dhcp() != 0;
    // With DHCP the range plays no part: every device that can take DHCP is told.
    if (!dhcp && dialog.Count() < static_cast<int>(selected.size()))
        prompts.ShowMessage(kIPRangeOverCountText);

    // The run's own web client unless the caller lends one; steps of one run never
    // run at the same time.
    std::shared_ptr<IDeviceWebClient> client;
    // A lent client is wrapped with a deleter that does nothing, so the run never frees it; the
    // caller must keep it alive until the runner is done. An owned client lives until the last
    // step that holds it is destroyed.
    if (web != nullptr)
        client = std::shared_ptr<IDeviceWebClient>(web, [](IDeviceWebClient*) {});
    else
        client = std::make_shared<HttpDeviceWebClient>();

    // The body is built once. On the fixed-address path it carries net_dhcp=0, so the device stops
    // using DHCP before it is re-addressed.
    const std::string body = DhcpRequestBody(dhcp ? 1 : 0);
    const std::uint32_t timeoutMs = options.webTimeoutMs;
    const NetworkSettings network{dialog.Netmask(), dialog.Gateway()};
    // verify is copied so the steps keep working even if options does not outlive the call.
    const auto verify = options.verify;

    CommandPlan plan;
    plan.title = kAssignIPTitle;
    plan.pause = options.pause;
    const std::vector<AssignIPPreviewRow> rows = dialog.Preview();
    // Rows and the selection are in the same order; stopping at the shorter of the two keeps the
    // indexes paired.
    for (std::size_t i = 0; i < selected.size() && i < rows.size(); ++i) {
        const DeviceCommonInfo& device = selected[i];
        const AssignIPPreviewRow& row = rows[i];
        DeviceStep step;
        step.device = device;
        // A skipped step has no run function, so the runner only lists its reason.
        if (!row.skipReason.empty()) {
            step.skipReason = row.skipReason;
        } else if (row.dhcp) {
            // changed is set only on Done, but addressUnknown is always set, because after DHCP
            // the device's address is not known here.
            step.run = [client, body, timeoutMs, device, &ctrler]() -> StepResult {
                const std::optional<int> status = PostDhcp(*client, device, body, timeoutMs);
                if (!status)
                    return {DeviceOutcome::Failed, "the device serves no web interface"};
                StepResult result = WebRequestResult(*status);
                // The device is marked unchecked whatever the request returned, so the checker
                // probes it again even after a failure.
                ctrler.MarkUnchecked(device);
                result.changed = result.outcome == DeviceOutcome::Done;
                result.addressUnknown = true;  // the DHCP server decides where it answers
                return result;
            };
        } else {
            const std::string newIP = row.newAddress;
            step.run = [client, body, timeoutMs, device, newIP, network, verify, &search, &ctrler]() -> StepResult {
                const std::string currentIP = device.Address(DeviceCommonInfo::IP);
                // Whatever the web request's outcome: a device without a web interface
                // still takes the address from the search library.
                PostDhcp(*client, device, body, timeoutMs);
                // Each device its own way, whatever the others of the selection are.
                const bool byOnvif = AssignsByOnvif(device);
                // The address-only calls are used when the dialog left both netmask and gateway
                // blank, so the device keeps its own.
                const bool addressOnly = network.netmask.empty() && network.gateway.empty();
                int code = kNexaraOk;
                // ONVIF devices are reached by their service URI and credentials, and the maker's
                // devices by their hardware address; the preview already skips maker devices with
                // no hardware address.
                if (byOnvif && addressOnly)
                    code = search.DeviceAssignIP(kSearchProtocolOnvif, device.ServiceURIForActiveIP(), currentIP, newIP,
                                                 device.UserName, device.Password);
                else if (byOnvif)
                    code = search.DeviceAssignNetwork(kSearchProtocolOnvif, device.ServiceURIForActiveIP(), currentIP,
                                                      newIP, network, device.UserName, device.Password);
                else if (addressOnly)
                    code = search.SetAssignIP(kSearchProtocolMaker, device.MAC, currentIP, newIP);
                else
                    code = search.SetAssignNetwork(kSearchProtocolMaker, device.MAC, currentIP, newIP, network);
                // Marked before the result is judged, so a failed attempt is probed again too.
                ctrler.MarkUnchecked(device);
                StepResult result = SearchCallResult(code, byOnvif);
                if (result.outcome != DeviceOutcome::Done)
                    return result;
                // verify runs only after a successful call, and only on a result already marked as
                // changed.
                result = StepResult::Changed(newIP);
                if (verify)
                    result = VerifiedResult(std::move(result), verify(device, newIP), newIP);
                return result;
            };
        }
        plan.steps.push_back(std::move(step));
    }

    // Without a runner, the DirectCommandRunner runs every step on this thread.
    DirectCommandRunner direct;
    const std::vector<DeviceResult> results = (runner != nullptr ? *runner : direct).Run(plan);
    // Skipped devices are not counted. For example, with 3 selected, one skipped, one Done and one
    // Conflict, the result is 2.
    return CountOutcome(results, DeviceOutcome::Done) + CountOutcome(results, DeviceOutcome::Failed) +
           CountOutcome(results, DeviceOutcome::Conflict);
}

StepResult VerifiedResult(StepResult result, const AddressHolderCheck& check, const std::string& newIP)
{
    if (!check.otherHolder.empty()) {
        result.outcome = DeviceOutcome::Conflict;
        result.reason = "another device (" + check.otherHolder + ") answers at " + newIP + " too";
    } else if (!check.deviceAnswered) {
        result.reason = "no answer at " + newIP + " yet";
    }
    return result;
}

}  // namespace orvane
