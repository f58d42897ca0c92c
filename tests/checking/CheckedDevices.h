#pragma once

// The devices of the checker tests: the maker's families and other makers' ONVIF
// cameras on unprivileged web ports, without discovery (the tests seed the database
// with test::RecordOf), each test on its own numbered address blocks.

#include <string>

#include "AddressBlock.h"
#include "SimulatedDevices.h"

namespace orvane::test {

// Web ports of every device of these tests.
inline constexpr int kHttpPort = 18080;
inline constexpr int kHttpsPort = 18443;

// "127.s.t.<host>" of the test's block `block`.
inline std::string Address(int block, int host)
{
    return Loopback(block, host);
}

// A maker's device of `family` answering on `ip` with plain HTTP.
inline devsim::DeviceSpec CheckedMaker(const std::string& mac, const std::string& family, const std::string& ip)
{
    return FamilyDevice(mac, family, ip,
                        {{"model", family == "TorModel" ? "TRN-B2120" : "SIM-" + family},
                         {"http_port", kHttpPort},
                         {"https_port", kHttpsPort},
                         {"name", "dev-" + ip}});
}

// Another maker's ONVIF camera on `ip` with plain HTTP (WS-Discovery off).
inline devsim::DeviceSpec CheckedCamera(const std::string& mac, const std::string& model, const std::string& ip)
{
    return OnvifCamera(mac, ip,
                       {{"model", model},
                        {"manufacturer", "Acme"},
                        {"firmware", "4.2.1"},
                        {"wsd", false},
                        {"onvif", true},
                        {"http_port", kHttpPort},
                        {"https_port", kHttpsPort},
                        {"name", "cam-" + ip}});
}

// How the checker tests run the simulator: idle connections close sooner.
inline SimulatorSetup CheckerSetup()
{
    SimulatorSetup setup;
    setup.options.idleTimeoutMs = 15000;
    return setup;
}

}  // namespace orvane::test
