#pragma once

// Who answers at one IPv4 address: after a device was given a new address, the command
// asks there, by unicast only, with the maker's search request and a WS-Discovery probe,
// and compares who answered with the device it moved. Another device answering there too
// is an address conflict the installer must hear of.
//
// Threads: AskWhoAnswersAt blocks the calling thread (never the window's) for up to
// `wait`; it shares nothing.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane {

struct AddressAnswerOptions {
    // The longest time to listen. Another device already at the address answers the first
    // requests at once; a moved device still restarting need not be waited for (its row
    // follows it anyway), so each device of a large run costs little.
    std::chrono::milliseconds wait{1200};
    std::chrono::milliseconds retry{400};     // between two rounds of requests
    std::chrono::milliseconds afterOwn{300};  // listening on once the expected device answered
    std::uint16_t searchPort = 9760;          // the maker's search protocol
    std::uint16_t wsDiscoveryPort = 3702;
};

// Who answered from `address`, one record per device heard (its hardware address and
// endpoint reference, those its answer names, and the address). `expected`: the device
// that should be there; listening stops `afterOwn` after it answered. Answers from any
// other source address are ignored.
DeviceList AskWhoAnswersAt(std::uint32_t address, const DeviceCommonInfo& expected,
                           const AddressAnswerOptions& options = {});

}  // namespace orvane
