#include "views/GroupExport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "views/DeviceTreeModel.h"

namespace orvane {

namespace {

void AppendElement(std::string& out, std::string_view name, std::string_view text) {
    out += '<';
    out += name;
    out += '>';
    out += EscapeXml(text);
    out += "</";
    out += name;
    out += '>';
}

void AppendNumber(std::string& out, std::string_view name, long long value) {
    AppendElement(out, name, std::to_string(value));
}

void AppendDevice(std::string& out, const DeviceCommonInfo& d) {
    out += "<Device MAC=\"" + EscapeXml(d.MAC) + "\">";
    AppendElement(out, "ModelName", d.ModelName);
    AppendElement(out, "HostName", d.HostName);
    AppendElement(out, "IP", d.Addresses[DeviceCommonInfo::IP]);
    AppendElement(out, "ZeroConfIP", d.Addresses[DeviceCommonInfo::ZeroConfIP]);
    AppendElement(out, "WirelessIP", d.Addresses[DeviceCommonInfo::WirelessIP]);
    AppendElement(out, "FirmwareVersion", d.FirmwareVersion);
    AppendNumber(out, "HTTPSupport", d.HTTPSupport);
    AppendNumber(out, "HTTPPort", d.HTTPPort);
    AppendNumber(out, "HTTPSPort", d.HTTPSPort);
    AppendNumber(out, "ONVIFSupport", d.ONVIFSupport);
    AppendElement(out, "ONVIFServiceURI", d.ServiceURIForActiveIP());
    out += "</Device>";
}

void AppendGroup(std::string& out, const DeviceTreeNode& group) {
    out += "<Group Name=\"" + EscapeXml(group.Text()) + "\">";
    for (std::size_t i = 0; i < group.ChildCount(); ++i) {
        if (const DeviceCommonInfo* record = group.Child(i)->Record()) AppendDevice(out, *record);
    }
    out += "</Group>";
}

std::string ErrorText(const char* what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::generic_category().message(error);
}

}  // namespace

std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string BuildGroupExport(const DeviceTreeModel& tree, const DeviceTreeNode* selected) {
    std::string out = "\xEF\xBB\xBF";
    out += "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
    out += "<Groups>";
    if (selected != nullptr && selected->Kind() == TreeNodeKind::GroupRoot) {
        for (const DeviceTreeNode* group : tree.Groups()) AppendGroup(out, *group);
    } else if (selected != nullptr && selected->Kind() == TreeNodeKind::Group) {
        AppendGroup(out, *selected);
    }
    out += "</Groups>";
    return out;
}

ExportResult WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
    ExportResult result;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    // A fresh name beside the target, opened exclusively so nothing else is hit.
    std::random_device random;
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    int error = 0;
    for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
        temporary = folder / ("." + path.filename().string() + ".tmp" + std::to_string(random()));
        errno = 0;
        file = std::fopen(temporary.string().c_str(), "wbx");
        error = errno;
        if (file == nullptr && error != EEXIST) break;
    }
    if (file == nullptr) {
        result.error = ErrorText("Cannot create", path, error != 0 ? error : EIO);
        return result;
    }

    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    error = errno;
    written = std::fflush(file) == 0 && written;
    if (!written && error == 0) error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        result.error = ErrorText("Cannot write", path, error != 0 ? error : EIO);
        return result;
    }

    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        result.error = "Cannot write " + path.string() + ": " + renamed.message();
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult ExportGroups(const DeviceTreeModel& tree, const DeviceTreeNode* selected,
                          const std::filesystem::path& path) {
    if (selected == nullptr) return ExportResult{true, {}};
    return WriteFileReplacing(path, BuildGroupExport(tree, selected));
}

}  // namespace orvane
