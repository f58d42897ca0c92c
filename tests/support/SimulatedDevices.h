#pragma once

// Simulated devices for tests: the two kinds of device the tests start from, the
// simulator started for them on loopback, and the discovery targets that name them.
// Addresses come from AddressBlock.h; nothing here ever leaves the loopback range.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "devsim/DeviceSpec.h"
#include "devsim/Simulator.h"
#include "search/DiscoveryTargets.h"

namespace orvane::test {

// "02:A7:F1:<a>:<b>:<c>" (the maker's prefix) and "0A:4B:10:<a>:<b>:<c>" (another
// maker's), each part in hex.
std::string MakerMac(int a, int b, int c = 0);
std::string OtherMac(int a, int b, int c = 0);

// One of the maker's VekModel VKC-1300 dome cameras (Morvex, firmware 3.4.19) on `ip`,
// answering the search protocol, with web pages on the simulator's default ports;
// `overrides` replaces any field by its scenario name ({"family", "TorModel"},
// {"wsd", true}, {"http_port", 8080}, ...; see docs/devsim.md).
devsim::DeviceSpec MakerDevice(const std::string& mac, const std::string& ip,
                               const nlohmann::json& overrides = nlohmann::json::object());
// Another maker's ONVIF camera (Kestrel Optics KO-IPC210, firmware V1.2.3) on `ip`,
// answering WS-Discovery and ONVIF only.
devsim::DeviceSpec OnvifDevice(const std::string& mac, const std::string& ip,
                               const nlohmann::json& overrides = nlohmann::json::object());
// The maker's device of `family` as the command, checker and hand-off tests seed it
// themselves: model "<family>-T", firmware "1.0.0", host name "dev-<MAC digits>", HTTP
// on port 8080, the factory login, and no search protocol.
devsim::DeviceSpec FamilyDevice(const std::string& mac, const std::string& family, const std::string& ip,
                                const nlohmann::json& overrides = nlohmann::json::object());
// Another maker's ONVIF camera of the same tests: model "OV-T" of "Other", firmware
// "5.5", HTTP on port 8080, answering WS-Discovery and ONVIF.
devsim::DeviceSpec OnvifCamera(const std::string& mac, const std::string& ip,
                               const nlohmann::json& overrides = nlohmann::json::object());
// `device` with the fields `overrides` names replaced.
devsim::DeviceSpec With(const devsim::DeviceSpec& device, const nlohmann::json& overrides);
// A device from its scenario JSON alone; fails the test when the simulator refuses it.
devsim::DeviceSpec Spec(const nlohmann::json& device);

// How StartSimulator runs the devices: by default with no reply delays and the
// devices' web ports below 1024 moved up by 20000, so no root is needed.
struct SimulatorSetup {
    devsim::SimulatorOptions options = QuickOptions();
    int lowPortShift = 20000;  // 0 keeps the ports as they are

    static devsim::SimulatorOptions QuickOptions();
};

// Simulator options whose restarts keep a device offline `restartMs` only.
devsim::SimulatorOptions RestartingIn(int restartMs);
// The ports as the devices give them (a test whose ports are all high, or that runs as
// root), with no reply delays.
SimulatorSetup PortsAsGiven(devsim::SimulatorOptions options = {});

// A simulator running `devices`, whose low ports are first moved in place (the test
// then sees the ports they serve on); null, with a test failure saying why, when it
// cannot start.
std::unique_ptr<devsim::Simulator> StartSimulator(std::vector<devsim::DeviceSpec>& devices,
                                                  const SimulatorSetup& setup = {});
std::unique_ptr<devsim::Simulator> StartSimulator(std::vector<devsim::DeviceSpec>&& devices,
                                                  const SimulatorSetup& setup = {});

// Every address of every device (wired, zero-conf, wireless), as a target list.
std::string TargetsFor(const std::vector<devsim::DeviceSpec>& devices);
// A reach limited to `targets` (a test never searches without), for the finder's
// options or Nexara_SetReach; an AddressBlock's Range() names a whole block.
SearchReach ReachOf(const std::string& targets);

// The device's settings and firmware now (by MAC); a test failure when it is unknown.
devsim::DeviceSettings SettingsOf(const devsim::Simulator& simulator, const std::string& mac);
std::string FirmwareOf(const devsim::Simulator& simulator, const std::string& mac);

}  // namespace orvane::test
