/*
 * Turns an installer's CSV address plan into PlanEntry records, applies them to the devices found,
 * and writes one CSV result line per entry. ReadAddressPlan checks each line on its own and
 * against earlier lines. ApplyAddressPlan first checks every valid entry against the site's
 * address rules, and only then sends commands through the caller's PlanActions, so tests can stand
 * in for the network. Printable and CsvField replace control characters before file or device text
 * reaches the output.
 */
#include "AddressPlan.h"

#include <cctype>
#include <ostream>
#include <set>

#include "commands/AddressRules.h"
#include "search/DiscoveryTargets.h"
#include "search/Nexara.h"

namespace orvane::scan {
namespace {

// Strips spaces, tabs and carriage returns at both ends, so CRLF files read like LF files; an
// all-blank text gives an empty view.
std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The fields of one CSV line; quotes may hold commas and doubled quotes.
std::vector<std::string> Fields(std::string_view line)
{
    // Starts with one empty field so fields[0] exists for any line. A comma inside quotes stays in
    // the field, an unclosed quote takes the rest of the line literally, and a quote character is
    // kept only as a doubled pair inside quotes; e.g. a,"b,""c""" gives a and b,"c".
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // Trimming after unquoting also removes white space that was written inside the quotes.
    for (std::string& field : fields)
        field = std::string(Trim(field));
    return fields;
}

// "02a7f1000005", "02-A7-F1-00-00-05" or "02:a7:f1:00:00:05" give "02:A7:F1:00:00:05".
std::optional<std::string> NormalMac(std::string_view text)
{
    // Separators are dropped wherever they stand, so "02a7:f1-000005" also passes; any other
    // character, or a thirteenth digit, rejects the text at once.
    std::string digits;
    for (char c : text) {
        if (c == ':' || c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)) || digits.size() == 12)
            return std::nullopt;
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (digits.size() != 12)
        return std::nullopt;
    std::string mac;
    // Regroups the twelve upper-case digits in pairs, with a colon before every pair but the
    // first.
    for (std::size_t i = 0; i < 12; i += 2)
        mac += (i ? ":" : "") + digits.substr(i, 2);
    return mac;
}

bool IsUnicast(std::uint32_t address)
{
    const std::uint32_t first = address >> 24;
    return first != 0 && first < 224;
}

// Plan texts go to a terminal or a file: nothing in them may steer the terminal.
std::string Printable(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    // A longer text is cut to 77 characters plus "...", exactly 80.
    if (out.size() > 80)
        out = out.substr(0, 77) + "...";
    return out;
}

std::string CsvField(std::string_view text)
{
    std::string value = Printable(text);
    // Printable has already replaced line breaks, so only a comma or quote needs quoting; inner
    // quotes are doubled, e.g. a"b becomes "a""b".
    if (value.find_first_of(",\"") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Describe(int result)
{
    switch (result) {
    case kNexaraOk: return "ok";
    case kNexaraNoReply: return "no reply";
    case kNexaraRefused: return "refused";
    case kNexaraBadArgument: return "invalid";
    // Any code not listed reads "failed".
    default: return "failed";
    }
}

}  // namespace

bool ReadAddressPlan(std::string_view text, std::vector<PlanEntry>& entries, std::string& error)
{
    entries.clear();
    std::set<std::string> macs;
    std::set<std::string> addresses;
    // number counts every line, blank and comment lines too, so an entry's line matches the file.
    int number = 0;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // Without a final newline the last line is the rest of the text; a trailing newline ends
        // the loop with no extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string> fields = Fields(line);
        const std::optional<std::string> mac = NormalMac(fields[0]);
        // Only the first line that is neither blank nor a comment can be a header; a later line
        // with a bad first field becomes an entry with a problem.
        if (first && !mac) {  // a header
            first = false;
            continue;
        }
        first = false;
        PlanEntry entry;
        entry.line = number;
        // A bad hardware address is kept as printable text so the result still shows what the line
        // said.
        entry.mac = mac.value_or(Printable(fields[0]));
        const auto field = [&](std::size_t index) { return index < fields.size() ? fields[index] : std::string(); };
        entry.ip = field(1);
        entry.netmask = field(2);
        entry.gateway = field(3);
        std::uint32_t address = 0;
        std::uint32_t mask = 0;
        std::uint32_t router = 0;
        // The first failing check sets the problem, and each later check needs an empty problem,
        // so one reason is reported; netmask and gateway are checked on DHCP lines too.
        if (!mac) {
            entry.problem = "not a hardware address";
        } else if (const std::optional<std::string> refusal = HardwareAddressRefusal(*mac)) {
            entry.problem = *refusal;
        } else if (fields.size() > 4) {
            entry.problem = "more than four fields";
        } else if (EqualsIgnoreCase(entry.ip, "dhcp")) {
            entry.dhcp = true;
            entry.ip.clear();
        } else if (!ParseIpv4Address(entry.ip, address) || !IsUnicast(address)) {
            entry.problem = "not a usable IPv4 address: " + Printable(entry.ip);
        }
        if (entry.problem.empty() && !entry.netmask.empty() &&
            (!ParseIpv4Address(entry.netmask, mask) || !IsNetmask(mask)))
            entry.problem = "not a netmask: " + Printable(entry.netmask);
        if (entry.problem.empty() && !entry.gateway.empty() &&
            (!ParseIpv4Address(entry.gateway, router) || !IsUnicast(router)))
            entry.problem = "not a usable gateway address: " + Printable(entry.gateway);
        // Duplicates are counted only among otherwise valid lines: the first line keeps the value
        // and each later one gets the problem. Hardware addresses are compared normalized, so
        // 02a7f1000005 and 02:A7:F1:00:00:05 clash; new addresses are compared as written, and
        // DHCP lines never clash on address.
        if (entry.problem.empty() && !macs.insert(entry.mac).second)
            entry.problem = "the hardware address is planned twice";
        if (entry.problem.empty() && !entry.dhcp && !addresses.insert(entry.ip).second)
            entry.problem = entry.ip + " is planned twice";
        entries.push_back(std::move(entry));
    }
    // A file holding only a header, blank lines or comments fails here; lines with problems still
    // count as naming a device.
    if (entries.empty()) {
        error = "the plan names no device";
        return false;
    }
    return true;
}

std::vector<PlanResult> ApplyAddressPlan(const std::vector<PlanEntry>& entries, const DeviceList& devices,
                                         const PlanActions& actions, const std::vector<std::uint32_t>& laptop)
{
    // Matches case-insensitively, and when several records share a hardware address the last one
    // wins; records without a hardware address never match.
    const auto deviceOf = [&](const PlanEntry& entry) -> const DeviceCommonInfo* {
        const DeviceCommonInfo* device = nullptr;
        for (const DeviceCommonInfo& candidate : devices)
            if (!candidate.MAC.empty() && EqualsIgnoreCase(candidate.MAC, entry.mac))
                device = &candidate;
        return device;
    };

    // Every line is checked before the first command goes out: a plan that would put
    // two devices on one address, or a device on an address the site cannot use, moves
    // no device at all on those lines.
    std::vector<std::string> refusals(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PlanEntry& entry = entries[i];
        const DeviceCommonInfo* device = deviceOf(entry);
        // Lines with a problem, with no device found, or with DHCP get no rule check and keep an
        // empty refusal.
        if (!entry.problem.empty() || !device || entry.dhcp)
            continue;
        NetworkChange change;
        // The address already parsed when the plan was read, so the result is not checked again.
        ParseIpv4Address(entry.ip, change.address);
        change.netmask = ParseNetmask(entry.netmask);
        std::uint32_t gateway = 0;
        if (!entry.gateway.empty() && ParseIpv4Address(entry.gateway, gateway))
            change.gateway = gateway;
        change.knownNetmask = ParseNetmask(device->Details.SubnetMask);
        refusals[i] = DescribeRefusals(CheckNetworkChange(change, SurroundingsOf(*device, devices, laptop)));
    }

    std::vector<PlanResult> results;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PlanEntry& entry = entries[i];
        PlanResult result{entry.mac, entry.dhcp ? "dhcp" : entry.ip, "", ""};
        const DeviceCommonInfo* device = deviceOf(entry);
        if (!entry.problem.empty() || !refusals[i].empty()) {
            result.outcome = "invalid";
            result.detail =
                "line " + std::to_string(entry.line) + ": " + (entry.problem.empty() ? refusals[i] : entry.problem);
        } else if (!device) {
            result.outcome = "not found";
        } else {
            // As the window's Assign IP decides, device by device: the maker's families
            // over the maker's protocol, other ONVIF devices over ONVIF.
            const bool byOnvif = !device->IsKnownFamily() && device->ONVIFSupport != 0;
            int code = kNexaraOk;
            // DHCP for a device on the ONVIF path sends nothing, so sent is not called for it.
            if (byOnvif && entry.dhcp) {
                result.outcome = "invalid";
                result.detail = "DHCP is set over the maker's protocol only";
            } else {
                code = byOnvif ? actions.assignOnvif(*device, entry) : actions.assignMaker(*device, entry);
                // On the ONVIF path result 10 is reported as a refused login; any other ONVIF code
                // goes through Describe like a maker code.
                result.outcome = byOnvif && code == 10 ? "refused" : Describe(code);
                if (byOnvif && code == 10)
                    result.detail = "the device refused the login; log in first";
                else if (!byOnvif && code == kNexaraRefused)
                    result.detail = "the device refused the change";
                // sent runs after every command, whatever its result.
                actions.sent(*device);
                // A conflict overrides the command's outcome; a device that does not answer yet
                // keeps "ok" and only gains a detail.
                if (code == kNexaraOk && !entry.dhcp && actions.verify) {
                    const AddressHolderCheck check = actions.verify(*device, entry);
                    if (!check.otherHolder.empty()) {
                        result.outcome = "conflict";
                        result.detail = entry.ip + " is also answered by " + Printable(check.otherHolder);
                    } else if (!check.deviceAnswered) {
                        result.detail = "no answer at " + entry.ip + " yet";
                    }
                }
            }
            result.detail = result.detail.empty() ? "was " + device->Address(DeviceCommonInfo::IP)
                                                  : result.detail + "; was " + device->Address(DeviceCommonInfo::IP);
        }
        results.push_back(std::move(result));
    }
    return results;
}

void WritePlanResults(const std::vector<PlanResult>& results, std::ostream& out)
{
    // The header is always written, so an empty result list still gives one line.
    out << "MAC,IP,Result,Detail\n";
    for (const PlanResult& result : results)
        out << CsvField(result.mac) << ',' << CsvField(result.ip) << ',' << CsvField(result.outcome) << ','
            << CsvField(result.detail) << '\n';
}

}  // namespace orvane::scan
