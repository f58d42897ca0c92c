/*
 * Builds a reproducible list of simulated devices from a seed. Each device gets the next address
 * from the base, then a random profile: one of the maker's known models, another maker's ONVIF
 * camera, or an unknown prototype, each with ports, credentials, discovery options and perhaps a
 * fault. All randomness comes from one Dice drawn in a fixed order per device, so the same options
 * give the same network. A change to any draw shifts every device after it.
 */
#include "devsim/NetworkGenerator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>

namespace orvane::devsim {
namespace {

// std::mt19937 gives the same sequence everywhere; the distributions of the standard
// library do not, so every choice below is made from raw draws.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    // Reduces a raw draw by modulo. A bound of zero returns zero without consuming a draw.
    std::uint32_t Below(std::uint32_t bound) { return bound == 0 ? 0 : engine_() % bound; }
    // Example: Percent(60) is true when the draw below 100 is between 0 and 59.
    bool Percent(std::uint32_t percent) { return Below(100) < percent; }
    template <class T, std::size_t N>
    const T& Pick(const std::array<T, N>& items)
    {
        return items[Below(N)];
    }

private:
    std::mt19937 engine_;
};

struct OtherMaker {
    const char* manufacturer;
    std::array<const char*, 3> models;
    const char* macPrefix;  // locally administered prefixes, never the maker's
};

constexpr std::array<OtherMaker, 5> kOtherMakers{{
    {"Kestrel Optics", {"KO-IPC210", "KO-IPD450", "KO-PTZ900"}, "0A:4B:10"},
    {"Brightline", {"BL-C2", "BL-D4 Pro", "BL-NVR8"}, "0E:22:7C"},
    {"Nortec Vision", {"NV-B5M", "NV-T8M", "NV-F2"}, "1A:90:33"},
    {"Halden", {"H-Cam 3", "H-Dome 5", "H-Bullet 7"}, "2E:61:05"},
    {"Arvo Systems", {"AS-6200", "AS-6410", "AS-8800"}, "3A:0D:C9"},
}};

constexpr std::array<const char*, 12> kPlaces{"Lobby",  "Parking North", "Parking South", "Loading Dock",
                                              "Gate",   "Server Room",   "Warehouse",     "Reception",
                                              "Stairs", "Roof",          "Corridor",      "Yard"};

constexpr std::array<const char*, 3> kOemCustomers{"NORVIK", "SELTA", "BRAVIA-SEC"};

// Appends the low 24 bits of the serial as three hex bytes. Example: serial 0x001EEF after prefix
// P gives P:00:1E:EF.
std::string Mac(const char* prefix, std::uint32_t serial)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s:%02X:%02X:%02X", prefix, (serial >> 16) & 0xFF, (serial >> 8) & 0xFF,
                  serial & 0xFF);
    return text;
}

// Major 1 to 3, minor 0 to 9 and patch 0 to 39, drawn in that order.
std::string Firmware(Dice& dice)
{
    return std::to_string(1 + dice.Below(3)) + "." + std::to_string(dice.Below(10)) + "." +
           std::to_string(dice.Below(40));
}

// Faults are dealt in turn by a running count rather than drawn. The first faulty device hangs,
// the second is slow, and the tenth starts the cycle again.
Fault MakeFault(std::size_t which)
{
    Fault fault;
    switch (which % 9) {
    case 0:
        fault.kind = FaultKind::Hang;
        fault.services = kServiceWeb | kServiceOnvif;
        break;
    case 1:
        fault.kind = FaultKind::Slow;
        fault.delayMs = 4000;
        fault.services = kServiceWeb | kServiceOnvif;
        break;
    case 2:
        fault.kind = FaultKind::Reset;
        fault.services = kServiceWeb | kServiceOnvif;
        break;
    case 3:
        fault.kind = FaultKind::MalformedXml;
        fault.services = kServiceOnvif | kServiceSearch;
        break;
    case 4:
        fault.kind = FaultKind::Http500;
        fault.services = kServiceWeb;
        break;
    case 5:
        fault.kind = FaultKind::WrongPorts;
        fault.portOffset = 1000;
        break;
    case 6:
        fault.kind = FaultKind::Offline;
        fault.startMs = 0;
        fault.durationMs = 20000;
        break;
    case 7:
        fault.kind = FaultKind::MalformedHttp;
        fault.services = kServiceWeb | kServiceOnvif;
        break;
    default: fault.kind = FaultKind::Silent; break;
    }
    return fault;
}

}  // namespace

std::vector<DeviceSpec> GenerateNetwork(const GeneratorOptions& options)
{
    // An empty model list in the options falls back to the built-in names, so the model pick never
    // divides by an empty list's size.
    const std::vector<ModelEntry> models = options.models.empty() ? BuiltInModels() : options.models;
    Dice dice(options.seed);
    std::vector<DeviceSpec> devices;
    std::size_t faultCount = 0;
    for (int i = 0; i < options.count; ++i) {
        DeviceSpec spec;
        // Skip x.y.z.0 and x.y.z.255 so no device sits on a network or broadcast-looking address.
        const std::uint32_t index = static_cast<std::uint32_t>(i);
        // Each block of 256 addresses holds 254 devices. Index 0 gives offset 1, index 253 gives
        // 254, and index 254 jumps to 257.
        const std::uint32_t offset = (index / 254) * 256 + (index % 254) + 1;
        const std::uint32_t wired = options.base + offset;
        // Drawn first for every device, it chooses the branch: 0 to 71 a known maker model, 72 to
        // 93 another maker, 94 to 99 an unknown model.
        const std::uint32_t roll = dice.Below(100);
        DeviceSettings& s = spec.factory;
        s.ip = FormatIpv4(wired);
        const int prefix = std::clamp(options.prefixLength, 8, 30);
        // Example: prefix 24 gives 0xFFFFFF00. The clamp keeps at least two host bits.
        const std::uint32_t mask = ~(0xFFFFFFFFu >> prefix);
        s.netmask = FormatIpv4(mask);
        // Network address plus the host-part size minus one. With prefix 24, ~mask is 0xFF, so the
        // gateway is the network plus 254.
        s.gateway = FormatIpv4((options.base & mask) + (~mask - 1));
        // The place and number are drawn only when the 60% test passes, so an unnamed device
        // consumes two draws fewer.
        s.camName = dice.Percent(60) ? std::string(dice.Pick(kPlaces)) + " " + std::to_string(1 + dice.Below(9)) : "";
        // Computed from seed and index, not drawn, and masked to 24 bits for the MAC. Example:
        // seed 1 and index 0 give 7919, which is 0x001EEF.
        const std::uint32_t serial = (options.seed * 7919u + index) & 0xFFFFFF;

        if (roll < 72) {
            // The maker's own device.
            const ModelEntry& model = models[dice.Below(static_cast<std::uint32_t>(models.size()))];
            spec.kind = DeviceKind::Maker;
            spec.mac = Mac("02:A7:F1", serial);
            spec.model = model.model;
            spec.family = model.family;
            spec.cameraType = model.cameraType;
            spec.manufacturer = "Morvex";
            spec.firmware = Firmware(dice);
            // Below 15 and below 25 select two named customers with fixed credentials. From 25 to
            // 39 an OEM customer is chosen and its first two letters prefix the model name.
            // Anything higher leaves no customer.
            const std::uint32_t customer = dice.Below(100);
            if (customer < 15) {
                spec.customer = "TAVEN";
                s.user = "admin";
                s.password = "6284";
            } else if (customer < 25) {
                spec.customer = "RUDAX";
                s.user = "ADMIN";
                s.password = "6284";
            } else if (customer < 40) {
                spec.customer = dice.Pick(kOemCustomers);
                spec.customerModel = spec.customer.substr(0, 2) + "-" + spec.model;
            }
            if (dice.Percent(10))
                s.password = "site-" + std::to_string(1000 + dice.Below(9000));  // needs a login
            // Example: 0 to 59 gives HTTP only, 60 to 89 both, and 90 to 99 HTTPS only.
            const std::uint32_t web = dice.Below(100);
            s.http = web < 90;
            s.https = web >= 60;
            s.httpPort = dice.Percent(80) ? 80 : 8080;
            s.httpsPort = dice.Percent(85) ? 443 : 8443;
            s.videoPort = dice.Percent(70) ? 554 : 9000;
            spec.search = true;
            spec.wsd = dice.Percent(50);
            // ONVIF is offered exactly when WS-Discovery is.
            spec.onvif = spec.wsd;
            if (dice.Percent(15))
                s.zeroConfIp = FormatIpv4(wired + 0x10000);
            if (dice.Percent(5))
                s.wirelessIp = FormatIpv4(wired + 0x20000);
            spec.setupPage = dice.Percent(50) ? "/setup.php" : "/setup.cgi";
        } else if (roll < 94) {
            // Another maker's ONVIF camera.
            const OtherMaker& maker = kOtherMakers[dice.Below(kOtherMakers.size())];
            spec.kind = DeviceKind::Onvif;
            spec.mac = Mac(maker.macPrefix, serial);
            spec.manufacturer = maker.manufacturer;
            spec.model = dice.Pick(maker.models);
            spec.firmware = "V" + Firmware(dice) + " build " + std::to_string(200000 + dice.Below(60000));
            spec.hardwareId = std::to_string(dice.Below(900) + 100);
            spec.search = false;
            spec.wsd = true;
            spec.onvif = true;
            const std::uint32_t auth = dice.Below(100);
            // Shares: 70% WS-Security, 10% its text form, 10% HTTP digest, 10% any.
            spec.onvifAuth = auth < 70   ? OnvifAuth::WsSecurity
                             : auth < 80 ? OnvifAuth::WsSecurityText
                             : auth < 90 ? OnvifAuth::HttpDigest
                                         : OnvifAuth::Any;
            if (dice.Percent(30))
                spec.digestAlgorithms = {"MD5", "SHA-256"};
            if (dice.Percent(10))
                spec.clockSkewS = (dice.Percent(50) ? 1 : -1) * static_cast<int>(3600 * (1 + dice.Below(5)));
            // Most cameras on a real site are set up with a password of their own (many refuse
            // to work until one is set), and about half name their hardware address in a scope.
            if (dice.Percent(70))
                s.password = "cam-" + std::to_string(1000 + dice.Below(9000));
            spec.wsdMacScope = dice.Percent(50);
            const std::uint32_t port = dice.Below(100);
            // 70% use port 80, 15% port 8000 and 15% port 8080.
            s.httpPort = port < 70 ? 80 : port < 85 ? 8000 : 8080;
            s.https = dice.Percent(20);
            s.httpsPort = 443;
            s.videoPort = 554;
            spec.location = dice.Pick(kPlaces);
        } else {
            // A maker's device whose model the catalog does not know (a prototype or a new model).
            spec.kind = DeviceKind::Maker;
            spec.mac = Mac("02:A7:F1", serial);
            spec.model = "XP-" + std::to_string(100 + dice.Below(900)) + " Prototype";
            spec.manufacturer = "Morvex";
            spec.firmware = "0." + std::to_string(dice.Below(10)) + "." + std::to_string(dice.Below(100));
            spec.search = true;
            spec.wsd = dice.Percent(30);
            spec.onvif = spec.wsd;
        }
        s.hostName = (spec.kind == DeviceKind::Maker ? "cam-" : "ipc-") + spec.Id().substr(6);
        spec.serial = spec.Id();
        // A quarter of the devices (older firmware) answer every copy of a repeated probe.
        // Derived from the serial, not drawn, so the rest of the network stays as it was.
        spec.wsdAnswersRepeats = spec.wsd && serial % 4 == 0;
        // The 6% test is drawn only when faults are enabled, so enabling faults also changes the
        // draws for every later device.
        if (options.faults && dice.Percent(6))
            spec.faults.push_back(MakeFault(faultCount++));
        devices.push_back(std::move(spec));
    }
    return devices;
}

}  // namespace orvane::devsim
