/*
 * Builds simulated device specs for tests and starts a simulator over them. Fixed specs are set
 * field by field and patched by With through a JSON round trip; the family and ONVIF camera
 * fixtures are written as scenario JSON and parsed by Spec. A refused parse fails the test but
 * still returns a usable spec. StartSimulator shifts low ports in the caller's vector before
 * starting, and the lookup helpers read a running simulator's state by MAC.
 */
#include "SimulatedDevices.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "devsim/Scenario.h"

namespace orvane::test {

namespace {

std::string MacWith(const char* prefix, int a, int b, int c)
{
    char text[18];
    // Masking keeps each part to two hex digits, so with these eight-character prefixes the
    // 17-character MAC fits the 18-byte buffer.
    std::snprintf(text, sizeof text, "%s:%02X:%02X:%02X", prefix, a & 0xFF, b & 0xFF, c & 0xFF);
    return text;
}

devsim::DeviceSpec Overridden(const devsim::DeviceSpec& device, const nlohmann::json& overrides)
{
    // Empty overrides skip the JSON round trip and return the spec as built.
    return overrides.empty() ? device : With(device, overrides);
}

}  // namespace

std::string MakerMac(int a, int b, int c)
{
    return MacWith("02:A7:F1", a, b, c);
}

std::string OtherMac(int a, int b, int c)
{
    return MacWith("0A:4B:10", a, b, c);
}

devsim::DeviceSpec MakerDevice(const std::string& mac, const std::string& ip, const nlohmann::json& overrides)
{
    devsim::DeviceSpec spec;
    spec.mac = mac;
    spec.kind = devsim::DeviceKind::Maker;
    spec.family = "VekModel";
    spec.model = "VKC-1300";
    spec.cameraType = "Dome";
    spec.manufacturer = "Morvex";
    spec.firmware = "3.4.19";
    spec.factory.ip = ip;
    // These substrings are the last three hex pairs of a colon-separated MAC: 02:A7:F1:00:01:2C
    // gives cam-00012C.
    spec.factory.hostName = "cam-" + mac.substr(9, 2) + mac.substr(12, 2) + mac.substr(15, 2);
    spec.search = true;
    spec.wsd = false;
    spec.onvif = false;
    return Overridden(spec, overrides);
}

devsim::DeviceSpec OnvifDevice(const std::string& mac, const std::string& ip, const nlohmann::json& overrides)
{
    devsim::DeviceSpec spec;
    spec.mac = mac;
    spec.kind = devsim::DeviceKind::Onvif;
    spec.model = "KO-IPC210";
    spec.manufacturer = "Kestrel Optics";
    spec.firmware = "V1.2.3";
    spec.factory.ip = ip;
    spec.factory.hostName = "ipc";
    spec.search = false;
    spec.wsd = true;
    spec.onvif = true;
    return Overridden(spec, overrides);
}

devsim::DeviceSpec FamilyDevice(const std::string& mac, const std::string& family, const std::string& ip,
                                const nlohmann::json& overrides)
{
    nlohmann::json device = {{"mac", mac}, {"family", family},  {"model", family + "-T"}, {"firmware", "1.0.0"},
                             {"ip", ip},   {"http_port", 8080}, {"search", false}};
    // update replaces keys the defaults already hold and adds new ones, so an override can change
    // any default, mac and ip included.
    device.update(overrides);
    return Spec(device);
}

devsim::DeviceSpec OnvifCamera(const std::string& mac, const std::string& ip, const nlohmann::json& overrides)
{
    nlohmann::json device = {{"mac", mac},      {"kind", "onvif"},         {"onvif", true},
                             {"model", "OV-T"}, {"manufacturer", "Other"}, {"firmware", "5.5"},
                             {"ip", ip},        {"http_port", 8080},       {"search", false}};
    device.update(overrides);
    return Spec(device);
}

devsim::DeviceSpec With(const devsim::DeviceSpec& device, const nlohmann::json& overrides)
{
    std::string error;
    // The overrides are read on top of the device's own JSON form, so fields they leave out keep
    // the device's values.
    auto spec = devsim::DeviceSpecFromJson(overrides, devsim::DeviceSpecToJson(device), error);
    EXPECT_TRUE(spec) << error << " in " << overrides.dump();
    // On a refused override the test has already failed and the device comes back unchanged; Spec
    // likewise falls back to a default spec.
    return spec ? *spec : device;
}

devsim::DeviceSpec Spec(const nlohmann::json& device)
{
    std::string error;
    auto spec = devsim::DeviceSpecFromJson(device, nlohmann::json(), error);
    EXPECT_TRUE(spec) << error << " in " << device.dump();
    return spec ? *spec : devsim::DeviceSpec{};
}

devsim::SimulatorOptions SimulatorSetup::QuickOptions()
{
    devsim::SimulatorOptions options;
    options.replyDelayMs = 0;
    options.searchDelayMs = 0;
    return options;
}

devsim::SimulatorOptions RestartingIn(int restartMs)
{
    devsim::SimulatorOptions options;
    options.restartMs = restartMs;
    return options;
}

SimulatorSetup PortsAsGiven(devsim::SimulatorOptions options)
{
    // The delays are zeroed whatever the caller passed; only lowPortShift differs from the default
    // setup.
    options.replyDelayMs = 0;
    options.searchDelayMs = 0;
    SimulatorSetup setup;
    setup.options = options;
    setup.lowPortShift = 0;
    return setup;
}

std::unique_ptr<devsim::Simulator> StartSimulator(std::vector<devsim::DeviceSpec>& devices, const SimulatorSetup& setup)
{
    // The shift must come before Start so the simulator serves the moved ports that the caller's
    // vector now shows.
    devsim::ShiftLowPorts(devices, setup.lowPortShift);
    auto simulator = std::make_unique<devsim::Simulator>(setup.options);
    std::string error;
    if (simulator->Start(devices, error))
        return simulator;
    ADD_FAILURE() << "the simulator did not start: " << error;
    return nullptr;
}

std::unique_ptr<devsim::Simulator> StartSimulator(std::vector<devsim::DeviceSpec>&& devices,
                                                  const SimulatorSetup& setup)
{
    // The named rvalue is an lvalue here, so this calls the reference overload; the shifted ports
    // go with the temporary.
    return StartSimulator(devices, setup);
}

std::string TargetsFor(const std::vector<devsim::DeviceSpec>& devices)
{
    std::string targets;
    // Joined with commas in device order, wired, zero-conf then wireless, skipping empty ones: two
    // devices with only wired addresses give "a,b".
    for (const devsim::DeviceSpec& spec : devices)
        for (const std::string* address : {&spec.factory.ip, &spec.factory.zeroConfIp, &spec.factory.wirelessIp})
            if (!address->empty())
                targets += (targets.empty() ? "" : ",") + *address;
    return targets;
}

SearchReach ReachOf(const std::string& targets)
{
    SearchReach reach;
    reach.targets = targets;
    return reach;
}

devsim::DeviceSettings SettingsOf(const devsim::Simulator& simulator, const std::string& mac)
{
    // An unknown MAC fails the test and yields default settings so it can continue; FirmwareOf
    // gives an empty string instead.
    const auto status = simulator.Device(mac);
    EXPECT_TRUE(status) << mac;
    return status ? status->settings : devsim::DeviceSettings{};
}

std::string FirmwareOf(const devsim::Simulator& simulator, const std::string& mac)
{
    const auto status = simulator.Device(mac);
    EXPECT_TRUE(status) << mac;
    return status ? status->spec.firmware : std::string();
}

}  // namespace orvane::test
