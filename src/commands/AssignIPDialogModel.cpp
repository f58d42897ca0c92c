#include "commands/AssignIPDialogModel.h"

#include <algorithm>

#include "commands/ICommandPrompts.h"
#include "search/DiscoveryTargets.h"

namespace orvane {

namespace {

int ClampOctet(int value)
{
    return std::clamp(value, 0, 255);
}

// An address field shows a text that is no dotted address as blank numbers.
AssignIPDialogModel::Octets OctetsOf(const std::string& text)
{
    AssignIPDialogModel::Octets octets{};
    std::uint32_t address = 0;
    if (!ParseIpv4Address(text, address))
        return octets;
    for (int i = 0; i < 4; ++i)
        octets[static_cast<std::size_t>(i)] = static_cast<int>((address >> (24 - 8 * i)) & 0xFFu);
    return octets;
}

}  // namespace

AssignIPDialogInput AssignIPDialogInput::FromDevice(const DeviceCommonInfo& device)
{
    AssignIPDialogInput input;
    input.modelText = device.CustomerModelName.empty() ? device.ModelName : device.CustomerModelName;
    input.nameText = device.HostName;
    input.macText = device.MAC;
    input.ipText = device.Address(DeviceCommonInfo::IP);
    input.checkStatus = device.CheckStatus;
    input.knownFamily = device.IsKnownFamily();
    return input;
}

AssignIPDialogInput AssignIPDialogInput::FromSelection(const DeviceList& selected)
{
    if (selected.empty())
        return {};
    AssignIPDialogInput input = FromDevice(selected.front());
    input.selectedCount = static_cast<int>(selected.size());
    for (std::size_t i = 1; i < selected.size(); ++i)
        input.otherDhcpCapable += CanTakeDhcp(selected[i]) ? 1 : 0;
    return input;
}

bool CanTakeDhcp(const DeviceCommonInfo& device)
{
    return device.CheckStatus == DeviceStatus::Connected && device.IsKnownFamily();
}

std::string FormatOctets(const AssignIPDialogModel::Octets& octets)
{
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
           std::to_string(octets[3]);
}

AssignIPDialogModel::AssignIPDialogModel(AssignIPDialogInput input) : input_(std::move(input))
{
    start_ = OctetsOf(input_.ipText);
    end_ = start_;
}

bool AssignIPDialogModel::DhcpCheckBoxEnabled() const
{
    return (input_.checkStatus == DeviceStatus::Connected && input_.knownFamily) || input_.otherDhcpCapable > 0;
}

void AssignIPDialogModel::SetDhcp(bool ticked)
{
    if (DhcpCheckBoxEnabled())
        dhcp_ = ticked ? 1 : 0;
}

void AssignIPDialogModel::SetStartOctet(int index, int value)
{
    if (index < 0 || index > 3)
        return;
    Octets octets = start_;
    octets[static_cast<std::size_t>(index)] = value;
    SetStartField(octets);
}

void AssignIPDialogModel::SetStartField(const Octets& octets)
{
    for (std::size_t i = 0; i < 4; ++i)
        start_[i] = ClampOctet(octets[i]);
    for (std::size_t i = 0; i < 3; ++i)
        end_[i] = start_[i];
}

void AssignIPDialogModel::SetEndOctet(int index, int value)
{
    if (index < 0 || index > 3)
        return;
    end_[static_cast<std::size_t>(index)] = ClampOctet(value);
}

void AssignIPDialogModel::SetEndField(const Octets& octets)
{
    for (std::size_t i = 0; i < 4; ++i)
        end_[i] = ClampOctet(octets[i]);
}

bool AssignIPDialogModel::OnOK(ICommandPrompts& prompts)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if (start_[i] != end_[i]) {
            prompts.ShowMessage(kInvalidIPRangeText);
            return false;
        }
    }
    for (std::size_t i = 0; i < 3; ++i)
        firstThree_[i] = start_[i];
    currentLast_ = start_[3];
    endLast_ = end_[3];
    if (currentLast_ >= endLast_) {
        count_ = currentLast_ - endLast_ + 1;
        step_ = -1;
    } else {
        count_ = endLast_ - currentLast_ + 1;
        step_ = 1;
    }
    startText_ = FormatOctets(start_);
    endText_ = FormatOctets(end_);
    accepted_ = true;
    return true;
}

}  // namespace orvane
