#pragma once

// Whether the system drops the answers of devices at addresses off every subnet of an
// adapter before any socket sees them, and what to tell the installer. Linux filters
// datagrams by reverse path ("rp_filter", per adapter, the larger of the adapter's and
// "all"): 1 (strict) drops a datagram whose sender would not be reached back through
// the adapter it came in by, 2 (loose) one whose sender would not be reached at all.
// Most desktops run with 1 or 2; an isolated camera switch gives the laptop no default
// route, so a new camera answering from its factory address is dropped.
//
// Threads: pure functions; ReadReversePathFilters reads files only.

#include <string>
#include <vector>

namespace orvane {

struct AdapterReversePath {
    std::string adapter;  // the interface's name
    int mode = 0;         // 0 off, 1 strict, 2 loose
    bool defaultRouteThroughAdapter = false;
    bool defaultRouteElsewhere = false;  // through another adapter
};

// True when the adapter drops datagrams from senders off its subnets.
bool HidesForeignReplies(const AdapterReversePath& adapter);

// For each of `adapters` (interface names; an alias "eth0:1" is its adapter's), what
// `procRoot`'s sys/net/ipv4/conf/*/rp_filter and net/route say. Linux only; empty
// elsewhere or when nothing can be read.
std::vector<AdapterReversePath> ReadReversePathFilters(const std::vector<std::string>& adapters,
                                                       const std::string& procRoot = "/proc");

// What hides the answers and the one command that lets them through, for the adapters
// among `adapters` that hide them; empty when none does.
std::string HiddenRepliesNotice(const std::vector<AdapterReversePath>& adapters);

}  // namespace orvane
