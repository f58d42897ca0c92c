/*
 * Holds the Assign IP dialog's state: the input taken from the selection, the range's start and
 * end octets, the netmask and gateway text, the DHCP choice and one problem text per address
 * field. Preview derives each selected device's row from that state, and both PreviewSummary and
 * CheckFields are built on it. OnOK checks the range and the address rules, then stores the
 * accepted range. Each setter clears the problems of the fields it touches so old messages go
 * away; problems_ is filled again only by OnOK and SetDhcp.
 */
#include "commands/AssignIPDialogModel.h"

#include <algorithm>

#include "commands/ICommandPrompts.h"
#include "search/DiscoveryTargets.h"

namespace orvane {

namespace {

// For example, 300 becomes 255 and -1 becomes 0.
int ClampOctet(int value)
{
    return std::clamp(value, 0, 255);
}

// An address field shows a text that is no dotted address as blank numbers.
AssignIPDialogModel::Octets OctetsOf(const std::string& text)
{
    // The octets start at zero, so unparsable text shows as 0.0.0.0.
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

AssignIPDialogInput AssignIPDialogInput::FromSelection(const DeviceList& selected, const DeviceList& known,
                                                       const std::vector<LaptopAdapter>& adapters)
{
    // An empty selection gives default input: no rows, and DHCP is enabled only through an empty
    // first device.
    if (selected.empty())
        return {};
    const DeviceCommonInfo& shown = selected.front();
    AssignIPDialogInput input = FromDevice(shown);
    input.selectedCount = static_cast<int>(selected.size());
    // Counting starts at the second device, because DhcpCheckBoxEnabled judges the first device
    // from checkStatus and knownFamily.
    for (std::size_t i = 1; i < selected.size(); ++i)
        input.otherDhcpCapable += CanTakeDhcp(selected[i]) ? 1 : 0;
    input.selected = selected;
    input.known = known;
    input.adapters = adapters;

    // The netmask of the adapter that reaches the device, so a device moved onto the
    // laptop's subnet gets that subnet's netmask; its own gateway only where it lies in
    // that subnet (a gateway off the subnet would leave the device unreachable).
    std::uint32_t address = 0;
    // If the address cannot be parsed, or no adapter reaches the device, the netmask and gateway
    // text stay blank.
    if (!ParseIpv4Address(shown.Address(DeviceCommonInfo::IP), address))
        return input;
    const std::optional<LaptopAdapter> adapter = AdapterReaching(address, adapters);
    if (!adapter)
        return input;
    input.netmaskText = FormatIpv4Address(adapter->netmask);
    std::uint32_t gateway = 0;
    if (ParseIpv4Address(shown.Details.Gateway, gateway) && gateway != 0 &&
        (gateway & adapter->netmask) == (adapter->address & adapter->netmask))
        input.gatewayText = shown.Details.Gateway;
    return input;
}

bool CanTakeDhcp(const DeviceCommonInfo& device)
{
    return device.CheckStatus == DeviceStatus::Connected && device.IsKnownFamily();
}

// A device of a known family uses the maker's protocol even when it supports ONVIF.
bool AssignsByOnvif(const DeviceCommonInfo& device)
{
    return !device.IsKnownFamily() && device.ONVIFSupport != 0;
}

std::string FormatOctets(const AssignIPDialogModel::Octets& octets)
{
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
           std::to_string(octets[3]);
}

// Start and end are both the first device's address, so the range begins as a single address.
AssignIPDialogModel::AssignIPDialogModel(AssignIPDialogInput input) : input_(std::move(input))
{
    start_ = OctetsOf(input_.ipText);
    end_ = start_;
    netmask_ = input_.netmaskText;
    gateway_ = input_.gatewayText;
}

// The box is enabled when the first device can take DHCP, or when any other selected device can.
bool AssignIPDialogModel::DhcpCheckBoxEnabled() const
{
    return (input_.checkStatus == DeviceStatus::Connected && input_.knownFamily) || input_.otherDhcpCapable > 0;
}

// When the box is disabled, the tick is ignored, but all problems are still cleared because the
// rules change with the mode.
void AssignIPDialogModel::SetDhcp(bool ticked)
{
    if (DhcpCheckBoxEnabled())
        dhcp_ = ticked ? 1 : 0;
    problems_ = {};
}

void AssignIPDialogModel::SetNetmaskText(std::string text)
{
    netmask_ = std::move(text);
    problems_[static_cast<std::size_t>(AddressField::Netmask)].clear();
    problems_[static_cast<std::size_t>(AddressField::Gateway)].clear();  // judged against the netmask
}

void AssignIPDialogModel::SetGatewayText(std::string text)
{
    gateway_ = std::move(text);
    problems_[static_cast<std::size_t>(AddressField::Gateway)].clear();
}

const std::string& AssignIPDialogModel::FieldProblem(AddressField field) const
{
    return problems_[static_cast<std::size_t>(field)];
}

// Only the last octet forms the range. For example, start .20 and end .17 give a count of 4 and a
// step of -1 (.20, .19, .18, .17); start .10 and end .12 give a count of 3 and a step of +1.
AssignIPDialogModel::Range AssignIPDialogModel::CurrentRange() const
{
    Range range;
    range.first = start_[3];
    if (start_[3] >= end_[3]) {
        range.count = start_[3] - end_[3] + 1;
        range.step = -1;
    } else {
        range.count = end_[3] - start_[3] + 1;
        range.step = 1;
    }
    return range;
}

// handedOut grows only when a device gets an address, so skipped devices use up no address. In
// DHCP mode the range is ignored.
std::vector<AssignIPPreviewRow> AssignIPDialogModel::Preview() const
{
    std::vector<AssignIPPreviewRow> rows;
    const Range range = CurrentRange();
    int handedOut = 0;
    for (const DeviceCommonInfo& device : input_.selected) {
        AssignIPPreviewRow row;
        const std::string model = device.CustomerModelName.empty() ? device.ModelName : device.CustomerModelName;
        row.device = device.MAC.empty() ? model : model + " " + device.MAC;
        row.oldAddress = device.Address(DeviceCommonInfo::IP);
        row.oldNetmask = device.Details.SubnetMask;
        row.oldGateway = device.Details.Gateway;
        if (dhcp_ != 0) {
            row.dhcp = CanTakeDhcp(device);
            if (!row.dhcp)
                row.skipReason = "cannot take DHCP (needs a connected device of the maker's families)";
        } else if (handedOut >= range.count) {
            row.skipReason = "beyond the end of the address range";
        } else if (!AssignsByOnvif(device) && device.MAC.empty()) {
            // The maker's assignment names the device by its hardware address.
            row.skipReason = "its hardware address is not known yet";
        } else {
            // For example, with a first of 20, a step of -1 and handedOut at 2, the device gets
            // x.y.z.18.
            row.newAddress = FormatOctets({start_[0], start_[1], start_[2], range.first + range.step * handedOut});
            row.newNetmask = netmask_;
            row.newGateway = gateway_;
            ++handedOut;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// For example: "3 devices selected: 2 get new addresses, 1 left alone."
std::string AssignIPDialogModel::PreviewSummary() const
{
    int moved = 0;
    int dhcp = 0;
    int skipped = 0;
    for (const AssignIPPreviewRow& row : Preview()) {
        moved += row.newAddress.empty() ? 0 : 1;
        dhcp += row.dhcp ? 1 : 0;
        skipped += row.skipReason.empty() ? 0 : 1;
    }
    const auto devices = [](int n) { return std::to_string(n) + (n == 1 ? " device" : " devices"); };
    std::string text = devices(static_cast<int>(input_.selected.size())) + " selected: ";
    std::vector<std::string> parts;
    if (moved > 0)
        parts.push_back(std::to_string(moved) + (moved == 1 ? " gets a new address" : " get new addresses"));
    if (dhcp > 0)
        parts.push_back(std::to_string(dhcp) + " switched to DHCP");
    if (skipped > 0)
        parts.push_back(std::to_string(skipped) + " left alone");
    if (parts.empty())
        parts.push_back("nothing to do");
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : ", ") + parts[i];
    return text + ".";
}

// Each field keeps only the first reason noted for it. Every device with a new address is checked
// against its own surroundings and its own current netmask.
std::array<std::string, 3> AssignIPDialogModel::CheckFields() const
{
    std::array<std::string, 3> problems;
    const auto note = [&](AddressField field, const std::string& reason) {
        std::string& slot = problems[static_cast<std::size_t>(field)];
        if (slot.empty())
            slot = reason;
    };
    // One change is reused for every device: netmask and gateway stay fixed, while address and
    // knownNetmask are overwritten on each round.
    NetworkChange change;
    if (!netmask_.empty()) {
        change.netmask = ParseNetmask(netmask_);
        if (!change.netmask)
            note(AddressField::Netmask, netmask_ + " is not a netmask");
    }
    if (!gateway_.empty()) {
        std::uint32_t gateway = 0;
        if (ParseIpv4Address(gateway_, gateway))
            change.gateway = gateway;
        else
            note(AddressField::Gateway, gateway_ + " is not an IPv4 address");
    }
    std::vector<std::uint32_t> laptop;
    for (const LaptopAdapter& adapter : input_.adapters)
        laptop.push_back(adapter.address);
    DeviceList known = input_.known;
    // The selection is added to the known devices so other selected devices' current addresses
    // count; SurroundingsOf leaves out the device itself.
    known.insert(known.end(), input_.selected.begin(), input_.selected.end());

    const std::vector<AssignIPPreviewRow> rows = Preview();
    for (std::size_t i = 0; i < rows.size() && i < input_.selected.size(); ++i) {
        if (rows[i].newAddress.empty())
            continue;
        const DeviceCommonInfo& device = input_.selected[i];
        ParseIpv4Address(rows[i].newAddress, change.address);
        change.knownNetmask = ParseNetmask(device.Details.SubnetMask);
        for (const AddressRefusal& refusal : CheckNetworkChange(change, SurroundingsOf(device, known, laptop)))
            note(refusal.field, refusal.reason);
    }
    return problems;
}

// An index outside 0–3 is ignored. The change goes through SetStartField, so the end's first three
// octets follow the start.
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
    problems_[static_cast<std::size_t>(AddressField::Address)].clear();
    for (std::size_t i = 0; i < 4; ++i)
        start_[i] = ClampOctet(octets[i]);
    // The end follows the start's first three octets because the range spans only the last octet.
    for (std::size_t i = 0; i < 3; ++i)
        end_[i] = start_[i];
}

// Unlike the start setters, this one can change the end's first three octets, and OnOK then
// refuses with kInvalidIPRangeText.
void AssignIPDialogModel::SetEndOctet(int index, int value)
{
    if (index < 0 || index > 3)
        return;
    end_[static_cast<std::size_t>(index)] = ClampOctet(value);
    problems_[static_cast<std::size_t>(AddressField::Address)].clear();
}

void AssignIPDialogModel::SetEndField(const Octets& octets)
{
    problems_[static_cast<std::size_t>(AddressField::Address)].clear();
    for (std::size_t i = 0; i < 4; ++i)
        end_[i] = ClampOctet(octets[i]);
}

// Steps run in order: the range check first, then the address rules (only for fixed addresses),
// then the stored values. A false return leaves accepted_ false.
bool AssignIPDialogModel::OnOK(ICommandPrompts& prompts)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if (start_[i] != end_[i]) {
            prompts.ShowMessage(kInvalidIPRangeText);
            return false;
        }
    }
    if (dhcp_ == 0) {
        problems_ = CheckFields();
        for (const std::string& problem : problems_)
            if (!problem.empty())
                return false;
    }
    // The accepted range is stored apart from the live octets.
    for (std::size_t i = 0; i < 3; ++i)
        firstThree_[i] = start_[i];
    currentLast_ = start_[3];
    endLast_ = end_[3];
    const Range range = CurrentRange();
    count_ = range.count;
    step_ = range.step;
    startText_ = FormatOctets(start_);
    endText_ = FormatOctets(end_);
    accepted_ = true;
    return true;
}

}  // namespace orvane
