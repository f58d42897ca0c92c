#pragma once

#include "devsim/DeviceSpec.h"
#include "devsim/ModelList.h"

#include <cstdint>
#include <vector>

// Makes a realistic network of `count` devices: mostly the maker's own devices of every
// family (some OEM customers, some changed logins, some also speaking ONVIF), ONVIF
// cameras of other makers with their varied authentication and clocks (most with a
// password of their own), a few models the catalog does not know, and a sprinkling of
// faults. The same seed gives the same network.
namespace orvane::devsim {

struct GeneratorOptions {
    int count = 50;
    std::uint32_t seed = 1;
    std::uint32_t base = 0x7F0A0000;  // 127.10.0.0: wired addresses from here, link-local +1.0.0, wireless +2.0.0
    std::vector<ModelEntry> models;   // the maker's models; empty: BuiltInModels()
    bool faults = true;
    // The devices' netmask; their gateway is the last usable address of that subnet.
    int prefixLength = 16;
};

std::vector<DeviceSpec> GenerateNetwork(const GeneratorOptions& options);

}  // namespace orvane::devsim
