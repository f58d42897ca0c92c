#pragma once

// The state and rules of the "Assign IP Address" dialog (CAssignIPAddressDlg),
// without its widgets. The widget layer shows the texts, the address range, the netmask
// and gateway fields and the list of what each selected device will become; it forwards
// each change here and reads back what to enable and show; OK runs OnOK.
//
// The user types one address, or a range whose addresses differ only in the last
// number; the range may run downwards (.20 to .10 hands out .20, .19, ... .10). The
// netmask and gateway start from the laptop's adapter that reaches the device shown
// (the gateway: the device's own when it lies in that subnet); both may be edited or
// left blank (the devices keep their own).
//
// OK refuses what the address rules refuse (AddressRules.h), field by field, before
// anything is sent.
//
// Threads: user-interface thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/AddressRules.h"
#include "core/DeviceCommonInfo.h"

namespace orvane {

class ICommandPrompts;

inline constexpr const char* kAssignIPDialogTitle = "Assign IP Address";
inline constexpr const char* kInvalidIPRangeText = "Invalid IP range";

// What the dialog shows about the device the command starts from.
struct AssignIPDialogInput {
    std::string modelText;  // CustomerModelName, or ModelName when that is empty
    std::string nameText;   // HostName
    std::string macText;    // MAC
    std::string ipText;     // the wired address; also the first content of both fields
    DeviceStatus checkStatus = DeviceStatus::NotChecked;
    bool knownFamily = false;
    // How many further selected devices can take DHCP (CanTakeDhcp): the check box
    // serves the whole selection, not only the device shown.
    int otherDhcpCapable = 0;
    // How many devices are selected (the range warning counts against this).
    int selectedCount = 1;
    // The first content of the netmask and gateway fields (empty: blank).
    std::string netmaskText;
    std::string gatewayText;

    // Every selected device, in order (the list of what each becomes).
    DeviceList selected;
    // What the new addresses are checked against: every device the list knows, and the
    // laptop's adapters.
    DeviceList known;
    std::vector<LaptopAdapter> adapters;

    static AssignIPDialogInput FromDevice(const DeviceCommonInfo& device);
    // The first device is shown; the rest count for the DHCP box and the list.
    static AssignIPDialogInput FromSelection(const DeviceList& selected, const DeviceList& known = {},
                                             const std::vector<LaptopAdapter>& adapters = {});
};

// DHCP is switched over the device's web interface with its login, which only a
// connected device of the maker's families is known to take.
bool CanTakeDhcp(const DeviceCommonInfo& device);

// One selected device before and after: its address, netmask and gateway now, and what
// OK would give it (new texts empty: it keeps that value), or why it is left alone.
struct AssignIPPreviewRow {
    std::string device;  // model and hardware address
    std::string oldAddress, oldNetmask, oldGateway;
    std::string newAddress, newNetmask, newGateway;
    bool dhcp = false;       // it is told to use DHCP
    std::string skipReason;  // not empty: it is left alone
};

class AssignIPDialogModel {
public:
    // The four numbers of an address field; a blank number reads as 0.
    using Octets = std::array<int, 4>;

    explicit AssignIPDialogModel(AssignIPDialogInput input);

    const AssignIPDialogInput& Input() const { return input_; }

    // --- what the widgets show ---
    // The DHCP check box can be ticked when at least one selected device is a
    // connected device of the maker's families (the request needs its web interface
    // and its login).
    bool DhcpCheckBoxEnabled() const;
    bool AddressFieldsEnabled() const { return dhcp_ == 0; }
    const Octets& StartField() const { return start_; }
    const Octets& EndField() const { return end_; }
    const std::string& NetmaskText() const { return netmask_; }
    const std::string& GatewayText() const { return gateway_; }
    // Every selected device as OK would leave it, from the fields as they are now.
    std::vector<AssignIPPreviewRow> Preview() const;
    // "3 devices selected: 3 get a new address." and the like.
    std::string PreviewSummary() const;
    // Why OK refused a field (empty: nothing), until the field changes.
    const std::string& FieldProblem(AddressField field) const;

    // --- what the user does ---
    // The check box; ignored while it is disabled.
    void SetDhcp(bool ticked);
    // A number of the first field changed (index 0 to 3, value 0 to 255): the second
    // field takes the first's three leading numbers and keeps its own last one.
    void SetStartOctet(int index, int value);
    void SetStartField(const Octets& octets);
    void SetEndOctet(int index, int value);
    void SetEndField(const Octets& octets);
    // Dotted text, or empty for a blank field.
    void SetNetmaskText(std::string text);
    void SetGatewayText(std::string text);

    // OK: when the two fields differ in one of their first three numbers, shows
    // "Invalid IP range" through `prompts` and returns false (the dialog stays open).
    // When the address rules refuse a device's new address, the netmask or the gateway,
    // returns false with the reasons in FieldProblem. Otherwise stores the range and
    // returns true (the dialog closes with OK).
    bool OnOK(ICommandPrompts& prompts);

    // --- the results, valid after OnOK returned true ---
    bool Accepted() const { return accepted_; }
    int Dhcp() const { return dhcp_; }  // 0 or 1
    int Count() const { return count_; }
    int CurrentLast() const { return currentLast_; }  // last number of the first address
    int EndLast() const { return endLast_; }
    int Step() const { return step_; }  // +1 or -1
    const std::array<int, 3>& FirstThree() const { return firstThree_; }
    const std::string& StartText() const { return startText_; }
    const std::string& EndText() const { return endText_; }
    // What goes with every new address (empty texts: the devices keep their own).
    const std::string& Netmask() const { return netmask_; }
    const std::string& Gateway() const { return gateway_; }

private:
    struct Range {
        int first = 0;
        int count = 0;
        int step = 1;
    };
    Range CurrentRange() const;
    // The refusals for the fields as they are, device by device (first one per field).
    std::array<std::string, 3> CheckFields() const;

    AssignIPDialogInput input_;
    int dhcp_ = 0;
    Octets start_{};
    Octets end_{};
    std::string netmask_;
    std::string gateway_;
    std::array<std::string, 3> problems_;  // by AddressField

    bool accepted_ = false;
    int count_ = 0;
    int currentLast_ = 0;
    int endLast_ = 0;
    int step_ = 1;
    std::array<int, 3> firstThree_{};
    std::string startText_;
    std::string endText_;
};

// "a.b.c.d" of four numbers.
std::string FormatOctets(const AssignIPDialogModel::Octets& octets);

// How a device is re-addressed: over ONVIF for another maker's ONVIF camera, over the
// maker's protocol for everything else. Decided device by device.
bool AssignsByOnvif(const DeviceCommonInfo& device);

}  // namespace orvane
