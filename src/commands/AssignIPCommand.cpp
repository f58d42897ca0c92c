#include "commands/AssignIPCommand.h"

#include <thread>

#include "commands/AssignIPDialogModel.h"
#include "commands/DeviceCtrler.h"
#include "commands/DeviceWebClient.h"
#include "commands/ICommandPrompts.h"
#include "commands/ISearchCommands.h"
#include "commands/WebPort.h"
#include "search/Nexara.h"

namespace orvane {

std::string DhcpRequestBody(int dhcp)
{
    return "app=set&net_dhcp=" + std::to_string(dhcp);
}

int AssignIPAddress(const DeviceList& selected, ISearchCommands& search, IDeviceWebClient& web,
                    DeviceCtrler& ctrler, ICommandPrompts& prompts, const AssignIPOptions& options)
{
    if (selected.empty())
        return 0;
    const DeviceCommonInfo& shown = selected.front();
    AssignIPDialogModel dialog(AssignIPDialogInput::FromDevice(shown));
    if (!prompts.ShowAssignIPDialog(dialog) || !dialog.Accepted())
        return 0;
    if (dialog.Count() < static_cast<int>(selected.size()))
        prompts.ShowMessage(kIPRangeOverCountText);

    // How devices are re-addressed is decided once, by the device the dialog showed.
    const bool byOnvif = !shown.IsKnownFamily() && shown.ONVIFSupport != 0;
    const std::array<int, 3>& prefix = dialog.FirstThree();
    const std::string body = DhcpRequestBody(dialog.Dhcp());
    int current = dialog.CurrentLast();
    int handled = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const DeviceCommonInfo& device = selected[i];
        const std::string newIP = std::to_string(prefix[0]) + "." + std::to_string(prefix[1]) + "." +
                                  std::to_string(prefix[2]) + "." + std::to_string(current);
        const std::string currentIP = device.Address(DeviceCommonInfo::IP);

        // A device that serves no web protocol (or announces no usable port) gets no
        // request; its address is still changed below.
        if (const auto webPort = ChooseWebPort(device)) {
            if (const auto port = TcpPort(webPort->port))
                web.Post(currentIP, *port, webPort->useTls, kNetworkSettingPath, body, device.UserName,
                         device.Password, options.webTimeoutMs);
        }
        if (dialog.Dhcp() == 0) {
            if (byOnvif)
                search.DeviceAssignIP(kSearchProtocolOnvif, device.ServiceURIForActiveIP(), currentIP, newIP,
                                      device.UserName, device.Password);
            else
                search.SetAssignIP(kSearchProtocolMaker, device.MAC, currentIP, newIP);
        }
        ctrler.MarkUnchecked(device);
        ++handled;

        current += dialog.Step();
        if ((dialog.Step() > 0 && current > dialog.EndLast()) || (dialog.Step() < 0 && current < dialog.EndLast()))
            break;
        if (i + 1 < selected.size() && options.pause.count() > 0)
            std::this_thread::sleep_for(options.pause);
    }
    return handled;
}

}  // namespace orvane
