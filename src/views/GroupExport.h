#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceCommonInfo.h"
#include "core/SiteLogins.h"

namespace orvane {

class CXML;
class DeviceTreeModel;
class DeviceTreeNode;
class XmlNode;

// A user group as the export file holds it: its name and its devices' records.
struct SavedGroup {
    std::string name;
    DeviceList devices;
};

// The save dialog of the Export command.
inline constexpr std::string_view kExportFileFilter = "XML Files (*.xml)|*.xml||";
inline constexpr std::string_view kExportDefaultExtension = "XML";
inline constexpr std::string_view kExportInitialName = "Default";

// The bytes of the export file for the selected node: the UTF-8 byte-order mark,
// then the declaration, "<Groups>", every group in creation order (for the
// "Group" root) or the one selected group, "</Groups>", one element to a line,
// indented. Any other node exports no group. Each device is written from the entry's record copy, its
// addresses in the order IP, ZeroConfIP, WirelessIP and its ONVIF service address
// rebuilt for its active address.
std::string BuildGroupExport(const DeviceTreeModel& tree, const DeviceTreeNode* selected);

// Group elements, as the export file writes them, indented `depth` levels.
std::string GroupElements(const std::vector<SavedGroup>& groups, int depth);

// What a group file may bring into the window at most: a site holds tens of thousands
// of devices, and a file of one short element after another would otherwise make
// millions of records (16 MiB of empty Device elements made 1.8 million, 3 GB).
inline constexpr std::size_t kMaxReadGroupDevices = 50000;
inline constexpr std::size_t kMaxReadGroups = 5000;
// The largest group file read at all (an export of 50,000 devices is about 25 MiB).
inline constexpr std::size_t kMaxGroupFileBytes = 32u << 20;

// What the bounds above left out of a read.
struct GroupsLeftOut {
    std::size_t groups = 0;
    std::size_t devices = 0;
    bool Any() const { return groups > 0 || devices > 0; }
};

// The Group elements under `groups` (devices by what the file holds: MAC,
// addresses, names, ports; the first address present becomes the active one), in
// file order up to the bounds above; `leftOut` (may be null) counts the rest.
std::vector<SavedGroup> ReadGroups(const CXML& xml, XmlNode groups, GroupsLeftOut* leftOut = nullptr);
// The groups of an export file's text; nothing when it is no XML or its root is
// not "Groups". Numbers that are no numbers read as 0.
std::optional<std::vector<SavedGroup>> ReadGroupExport(std::string_view text, GroupsLeftOut* leftOut = nullptr);
// What a user is told of a read the bounds cut short; empty when nothing was left out.
std::string LeftOutText(const std::string& file, const GroupsLeftOut& leftOut);
// A group file never holds a login, so its devices start with the one a newly found
// device gets, until the device is found and its stored record takes over.
void GiveLogin(std::vector<SavedGroup>& groups, const Credential& login);

struct ExportResult {
    bool ok = false;
    std::string error;  // what failed, for the user's message; empty when ok
};

// Writes `bytes` as the file at `path`: into a new temporary file in the same
// folder first, which then replaces `path`, so an export that fails half-way
// never leaves a broken file where a good one was.
ExportResult WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

// The Export command after the save dialog: builds and writes the file. No node
// selected writes nothing and is no error.
ExportResult ExportGroups(const DeviceTreeModel& tree, const DeviceTreeNode* selected,
                          const std::filesystem::path& path);

}  // namespace orvane
