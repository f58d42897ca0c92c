/*
 * Works out, from Linux's per-adapter reverse-path settings and its main routing table, whether
 * the system drops replies from devices outside an adapter's subnets, and words a notice with the
 * command that lets them through. ReadReversePathFilters gathers one entry per adapter.
 * HidesForeignReplies judges each entry. HiddenRepliesNotice keeps the entries that hide replies
 * and joins them into one message. On other systems the reading step returns nothing, so the
 * notice is empty.
 */
#include "search/ReversePathFilter.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvane {
namespace {

// An unreadable file, a non-number or a value outside 0 to 2 all count as 0 (off), so a missing
// adapter directory hides nothing.
[[maybe_unused]] int ReadMode(const std::string& path)  // Linux only
{
    std::ifstream in(path);
    int value = 0;
    if (!(in >> value) || value < 0 || value > 2)
        return 0;
    return value;
}

}  // namespace

bool HidesForeignReplies(const AdapterReversePath& adapter)
{
    // Strict mode hides replies unless a default route leaves by this adapter. Loose mode hides
    // them only when no default route exists at all.
    if (adapter.mode == 1)
        return !adapter.defaultRouteThroughAdapter;
    if (adapter.mode == 2)
        return !adapter.defaultRouteThroughAdapter && !adapter.defaultRouteElsewhere;
    return false;
}

std::vector<AdapterReversePath> ReadReversePathFilters(const std::vector<std::string>& adapters,
                                                       const std::string& procRoot)
{
    std::vector<AdapterReversePath> result;
#if defined(__linux__)
    const std::string conf = procRoot + "/sys/net/ipv4/conf/";
    // The kernel applies the larger of "all" and the adapter's own value. For example, all=2 and
    // eth0=1 give 2 for eth0.
    const int all = ReadMode(conf + "all/rp_filter");
    // The main routing table: "Iface Destination Gateway Flags ... Mask ...", hex
    // fields; a default route has destination and mask 0 and is up (flag 1).
    std::vector<std::string> defaultRoutes;
    // A missing route file ends the loop at once, so no adapter has a default route and any
    // nonzero mode hides replies.
    std::ifstream routes(procRoot + "/net/route");
    std::string line;
    std::getline(routes, line);  // the heading
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        if (std::strtoul(destination.c_str(), nullptr, 16) == 0 && std::strtoul(mask.c_str(), nullptr, 16) == 0 &&
            (std::strtoul(flags.c_str(), nullptr, 16) & 1) != 0)
            defaultRoutes.push_back(name);
    }
    for (const std::string& alias : adapters) {
        // A name with a slash, "." or ".." would read outside that adapter's own conf directory,
        // so it is skipped. A second alias of an adapter already listed is also skipped, giving
        // one entry per adapter.
        const std::string name = alias.substr(0, alias.find(':'));
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
            std::any_of(result.begin(), result.end(),
                        [&](const AdapterReversePath& seen) { return seen.adapter == name; }))
            continue;
        AdapterReversePath entry;
        entry.adapter = name;
        entry.mode = std::max(all, ReadMode(conf + name + "/rp_filter"));
        // Several default routes can set both flags, for example one through eth0 and one through
        // wlan0 when reading eth0.
        for (const std::string& through : defaultRoutes) {
            if (through == name)
                entry.defaultRouteThroughAdapter = true;
            else
                entry.defaultRouteElsewhere = true;
        }
        result.push_back(std::move(entry));
    }
#else
    (void)adapters;
    (void)procRoot;
#endif
    return result;
}

std::string HiddenRepliesNotice(const std::vector<AdapterReversePath>& adapters)
{
    std::string names;
    std::string settings;
    // "all" is always lowered as well, since the kernel uses the larger value and setting only the
    // adapter to 0 would leave "all" in force.
    std::string command = "sudo sysctl -w net.ipv4.conf.all.rp_filter=0";
    for (const AdapterReversePath& adapter : adapters) {
        if (!HidesForeignReplies(adapter))
            continue;
        names += (names.empty() ? "" : ", ") + adapter.adapter;
        settings += (settings.empty() ? "" : ", ") + adapter.adapter + " rp_filter=" + std::to_string(adapter.mode);
        // sysctl writes a dot of an adapter's name (a VLAN's "eth0.100") as a slash.
        std::string key = adapter.adapter;
        std::replace(key.begin(), key.end(), '.', '/');
        command += " net.ipv4.conf." + key + ".rp_filter=0";
    }
    // No adapter hides replies, so there is nothing to tell.
    if (names.empty())
        return {};
    return "Devices at addresses outside the subnets of " + names +
           " (new devices at their factory addresses) cannot be found: the system's reverse-path filter drops their "
           "answers (" +
           settings + ", no route back to them). To let them through, run: " + command;
}

}  // namespace orvane
