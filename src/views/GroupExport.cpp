/*
 * Writes the device tree's user groups as an XML export file and reads such files back as saved
 * groups. Writing builds the whole text in memory, one element per line, then hands the bytes to
 * WriteFileReplacing, which writes a temporary file beside the target and moves it over the
 * target. Reading parses the text with CXML, keeps only Group children of a Groups root and Device
 * children of those, and stops making records at the kMaxReadGroups and kMaxReadGroupDevices
 * bounds while still counting what it skips.
 */
#include "views/GroupExport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "core/CXML.h"
#include "core/XmlText.h"
#include "platform/Files.h"
#include "views/DeviceTreeModel.h"

namespace orvane {

namespace {

// One element per line, indented two blanks a level, so the file reads well in an
// editor; readers of XML see the same elements as ever.
void Indent(std::string& out, int depth)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Only the text is escaped; the element names come from literals in the callers below.
void AppendElement(std::string& out, int depth, std::string_view name, std::string_view text)
{
    Indent(out, depth);
    out += '<';
    out += name;
    out += '>';
    out += XmlEscape(text);
    out += "</";
    out += name;
    out += ">\n";
}

void AppendNumber(std::string& out, int depth, std::string_view name, long long value)
{
    AppendElement(out, depth, name, std::to_string(value));
}

void AppendDevice(std::string& out, int depth, const DeviceCommonInfo& d)
{
    Indent(out, depth);
    // The MAC goes into an attribute, escaped like element text, and the device's fields follow as
    // child elements one level deeper.
    out += "<Device MAC=\"" + XmlEscape(d.MAC) + "\">\n";
    AppendElement(out, depth + 1, "ModelName", d.ModelName);
    AppendElement(out, depth + 1, "HostName", d.HostName);
    AppendElement(out, depth + 1, "IP", d.Addresses[DeviceCommonInfo::IP]);
    AppendElement(out, depth + 1, "ZeroConfIP", d.Addresses[DeviceCommonInfo::ZeroConfIP]);
    AppendElement(out, depth + 1, "WirelessIP", d.Addresses[DeviceCommonInfo::WirelessIP]);
    AppendElement(out, depth + 1, "FirmwareVersion", d.FirmwareVersion);
    AppendNumber(out, depth + 1, "HTTPSupport", d.HTTPSupport);
    AppendNumber(out, depth + 1, "HTTPPort", d.HTTPPort);
    AppendNumber(out, depth + 1, "HTTPSPort", d.HTTPSPort);
    AppendNumber(out, depth + 1, "ONVIFSupport", d.ONVIFSupport);
    // The written service address is rebuilt for the active address, while ReadDevice stores the
    // address it reads unchanged in ONVIFServiceURI.
    AppendElement(out, depth + 1, "ONVIFServiceURI", d.ServiceURIForActiveIP());
    Indent(out, depth);
    out += "</Device>\n";
}

void AppendGroup(std::string& out, int depth, const std::string& name,
                 const std::vector<const DeviceCommonInfo*>& devices)
{
    Indent(out, depth);
    out += "<Group Name=\"" + XmlEscape(name) + "\">\n";
    for (const DeviceCommonInfo* record : devices)
        AppendDevice(out, depth + 1, *record);
    Indent(out, depth);
    out += "</Group>\n";
}

void AppendGroup(std::string& out, int depth, const DeviceTreeNode& group)
{
    std::vector<const DeviceCommonInfo*> devices;
    for (std::size_t i = 0; i < group.ChildCount(); ++i) {
        // Children without a record are left out of the group's element.
        if (const DeviceCommonInfo* record = group.Child(i)->Record())
            devices.push_back(record);
    }
    AppendGroup(out, depth, group.Text(), devices);
}

std::uint32_t Number(const CXML& xml, XmlNode node, std::string_view name)
{
    const std::int32_t value = ParseDecimalInt(xml.GetChildText(node, name));
    // Negative values become 0 rather than wrapping to a large unsigned number.
    return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}

DeviceCommonInfo ReadDevice(const CXML& xml, XmlNode node)
{
    DeviceCommonInfo d;
    d.SetMAC(xml.GetAttribute(node, "MAC"));
    d.ModelName = xml.GetChildText(node, "ModelName");
    d.HostName = xml.GetChildText(node, "HostName");
    d.Addresses[DeviceCommonInfo::IP] = xml.GetChildText(node, "IP");
    d.Addresses[DeviceCommonInfo::ZeroConfIP] = xml.GetChildText(node, "ZeroConfIP");
    d.Addresses[DeviceCommonInfo::WirelessIP] = xml.GetChildText(node, "WirelessIP");
    d.FirmwareVersion = xml.GetChildText(node, "FirmwareVersion");
    // Values are cut to the field's range rather than refused: HTTPSupport keeps its low two bits
    // (7 gives 3), a port its low 16 bits (70000 gives 4464), and any non-zero ONVIFSupport
    // becomes 1.
    d.HTTPSupport = Number(xml, node, "HTTPSupport") & 3u;
    d.HTTPPort = static_cast<std::int32_t>(Number(xml, node, "HTTPPort") & 0xFFFFu);
    d.HTTPSPort = static_cast<std::int32_t>(Number(xml, node, "HTTPSPort") & 0xFFFFu);
    d.ONVIFSupport = Number(xml, node, "ONVIFSupport") != 0 ? 1u : 0u;
    d.ONVIFServiceURI = xml.GetChildText(node, "ONVIFServiceURI");
    // The active address is the first non-empty one in the order IP, WirelessIP, ZeroConfIP, not
    // the order they are written in; with none, ActiveIPIndex keeps the value a new
    // DeviceCommonInfo starts with.
    for (std::int32_t index : {DeviceCommonInfo::IP, DeviceCommonInfo::WirelessIP, DeviceCommonInfo::ZeroConfIP}) {
        if (!d.Addresses[static_cast<std::size_t>(index)].empty()) {
            d.ActiveIPIndex = index;
            break;
        }
    }
    return d;
}

std::string ErrorText(const char* what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::generic_category().message(error);
}

}  // namespace

std::string BuildGroupExport(const DeviceTreeModel& tree, const DeviceTreeNode* selected)
{
    std::string out = "\xEF\xBB\xBF";
    out += "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    out += "<Groups>\n";
    // A null node, or one that is neither the group root nor a group, gives an empty Groups
    // element.
    if (selected != nullptr && selected->Kind() == TreeNodeKind::GroupRoot) {
        for (const DeviceTreeNode* group : tree.Groups())
            AppendGroup(out, 1, *group);
    } else if (selected != nullptr && selected->Kind() == TreeNodeKind::Group) {
        AppendGroup(out, 1, *selected);
    }
    out += "</Groups>\n";
    return out;
}

std::string GroupElements(const std::vector<SavedGroup>& groups, int depth)
{
    std::string out;
    for (const SavedGroup& group : groups) {
        std::vector<const DeviceCommonInfo*> devices;
        for (const DeviceCommonInfo& device : group.devices)
            devices.push_back(&device);
        AppendGroup(out, depth, group.name, devices);
    }
    return out;
}

std::vector<SavedGroup> ReadGroups(const CXML& xml, XmlNode groups, GroupsLeftOut* leftOut)
{
    std::vector<SavedGroup> result;
    GroupsLeftOut dropped;
    std::size_t devices = 0;
    for (const XmlNode& group : groups.Children()) {
        if (group.BaseName() != "Group")
            continue;
        // Once kMaxReadGroups groups are kept, each further group is only counted, and its devices
        // are counted as left out without being read.
        const bool groupFits = result.size() < kMaxReadGroups;
        SavedGroup saved;
        if (groupFits)
            saved.name = xml.GetAttribute(group, "Name");
        else
            ++dropped.groups;
        for (const XmlNode& device : group.Children()) {
            if (device.BaseName() != "Device")
                continue;
            // Beyond the bound only counted: no record is made.
            if (groupFits && devices < kMaxReadGroupDevices) {
                saved.devices.push_back(ReadDevice(xml, device));
                ++devices;
            } else {
                ++dropped.devices;
            }
        }
        if (groupFits)
            result.push_back(std::move(saved));
    }
    // The counts are written only at the end, and only when the caller gave somewhere to put them.
    if (leftOut != nullptr)
        *leftOut = dropped;
    return result;
}

std::string LeftOutText(const std::string& file, const GroupsLeftOut& leftOut)
{
    if (!leftOut.Any())
        return {};
    // Example: 3 extra devices and no extra groups give "… holds more than a site has: 3 device
    // entries beyond the first 50000 device entries and 5000 groups were left out."
    std::string text = file + " holds more than a site has: ";
    if (leftOut.devices > 0)
        text += std::to_string(leftOut.devices) + " device entries";
    if (leftOut.devices > 0 && leftOut.groups > 0)
        text += " and ";
    if (leftOut.groups > 0)
        text += std::to_string(leftOut.groups) + " groups";
    return text + " beyond the first " + std::to_string(kMaxReadGroupDevices) + " device entries and " +
           std::to_string(kMaxReadGroups) + " groups were left out.";
}

void GiveLogin(std::vector<SavedGroup>& groups, const Credential& login)
{
    for (SavedGroup& group : groups) {
        for (DeviceCommonInfo& device : group.devices) {
            // Every device's login is overwritten, including one a caller set before.
            device.UserName = login.userName;
            device.Password = login.password;
        }
    }
}

std::optional<std::vector<SavedGroup>> ReadGroupExport(std::string_view text, GroupsLeftOut* leftOut)
{
    CXML xml;
    if (!xml.LoadXML(text))
        return std::nullopt;
    const XmlNode root = xml.GetRoot();
    if (root.BaseName() != "Groups")
        return std::nullopt;
    return ReadGroups(xml, root, leftOut);
}

ExportResult WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes)
{
    ExportResult result;
    // A bare file name has no parent, so the temporary file goes in the current folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    // A fresh name beside the target, opened exclusively so nothing else is hit.
    std::random_device random;
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    int error = 0;
    // Up to 16 random names are tried; only EEXIST, a name already taken, leads to another try,
    // and any other failure ends the loop at once.
    for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
        temporary = folder / ("." + path.filename().string() + ".tmp" + std::to_string(random()));
        file = platform::CreateExclusive(temporary, error);
        if (file == nullptr && error != EEXIST)
            break;
    }
    if (file == nullptr) {
        // With no error number set, EIO's text is used so the message still names a cause.
        result.error = ErrorText("Cannot create", path, error != 0 ? error : EIO);
        return result;
    }

    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is read right after fwrite, before fflush or fclose can change it; if that read gave 0
    // and flushing failed, errno is read again.
    error = errno;
    written = std::fflush(file) == 0 && written;
    if (!written && error == 0)
        error = errno;
    // The file is closed on every path, and a failed close also counts as a failed write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing, so the caller still gets
        // the write error.
        std::filesystem::remove(temporary, ignored);
        result.error = ErrorText("Cannot write", path, error != 0 ? error : EIO);
        return result;
    }

    std::error_code renamed;
    if (!platform::MoveReplacing(temporary, path, renamed)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        result.error = "Cannot write " + path.string() + ": " + renamed.message();
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult ExportGroups(const DeviceTreeModel& tree, const DeviceTreeNode* selected,
                          const std::filesystem::path& path)
{
    if (selected == nullptr)
        return ExportResult{true, {}};
    return WriteFileReplacing(path, BuildGroupExport(tree, selected));
}

}  // namespace orvane
