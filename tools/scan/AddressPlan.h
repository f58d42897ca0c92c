#pragma once

// An installer's address plan: which device (by hardware address) gets which address,
// netmask and gateway, or DHCP. Read from CSV, one device a line:
//
//   mac,ip,netmask,gateway
//   02:A7:F1:00:00:05,10.99.1.5,255.255.0.0,10.99.255.254
//   02:A7:F1:00:00:06,dhcp,,
//
// A first line whose first field is not a hardware address is a header; blank lines and
// lines starting with '#' are skipped. Fields may be quoted ("..."); white space around
// a field is ignored. netmask and gateway may be empty (the device keeps its own).
//
// Applying a plan runs, for every line, the command the window's Assign IP runs for
// that kind of device, and reports one result per line.
//
// Threads: one thread.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/AddressRules.h"
#include "core/DeviceCommonInfo.h"

namespace orvane::scan {

struct PlanEntry {
    int line = 0;         // in the file, from 1
    std::string mac;      // "AA:BB:CC:DD:EE:FF"
    std::string ip;       // empty with dhcp
    std::string netmask;  // may be empty
    std::string gateway;  // may be empty
    bool dhcp = false;
    std::string problem;  // not empty: the line cannot be applied, and why
};

// Every line of the plan that names a device (or tries to), in file order. A line that
// does not parse, or repeats a hardware address or a new address of an earlier line,
// gets a problem. False (with `error`) only when the text holds no line at all.
bool ReadAddressPlan(std::string_view text, std::vector<PlanEntry>& entries, std::string& error);

// What one device's line came to.
struct PlanResult {
    std::string mac;
    std::string ip;  // the planned address, or "dhcp"
    // "ok", "not found", "no reply", "refused", "invalid", "failed", or "conflict": the
    // device took the address and another device answers there too.
    std::string outcome;
    std::string detail;  // may be empty
};

// The commands a plan sends; PlanCommand gives the search library's, tests their own.
struct PlanActions {
    // The maker's protocol: 0 success, a kNexara* code otherwise.
    std::function<int(const DeviceCommonInfo& device, const PlanEntry& entry)> assignMaker;
    // ONVIF: 0 success, COnvifManage's result otherwise.
    std::function<int(const DeviceCommonInfo& device, const PlanEntry& entry)> assignOnvif;
    // After a command was sent: the record is marked for a fresh check.
    std::function<void(const DeviceCommonInfo& device)> sent;
    // After a device took a fixed address: who answers there now. Null: not asked.
    std::function<AddressHolderCheck(const DeviceCommonInfo& device, const PlanEntry& entry)> verify;
};

// Applies `entries` to the devices found (`devices`), one result per entry, in order.
// Lines whose address the rules refuse (AddressRules.h: taken by another device found
// or by this computer, `laptop`, reserved, the subnet's network or broadcast address, a
// gateway off the subnet) are "invalid" and nothing is sent for them.
std::vector<PlanResult> ApplyAddressPlan(const std::vector<PlanEntry>& entries, const DeviceList& devices,
                                         const PlanActions& actions, const std::vector<std::uint32_t>& laptop = {});

// "mac,ip,outcome,detail" lines with a header.
void WritePlanResults(const std::vector<PlanResult>& results, std::ostream& out);

}  // namespace orvane::scan
