/*
 * Turns scenario JSON into a list of device descriptions and back, and adjusts such a list after
 * it is loaded. LoadScenarioFile reads and parses a file and hands the JSON to ParseScenario.
 * ParseScenario checks the outer shape and builds each device through DeviceSpecFromJson, passing
 * the scenario's shared defaults. ScenarioToJson writes a list out again in the same shape.
 * FillFromModelList and ShiftLowPorts edit a parsed list in place.
 */
#include "devsim/Scenario.h"

#include <fstream>
#include <set>
#include <sstream>

namespace orvane::devsim {

using nlohmann::json;

std::optional<std::vector<DeviceSpec>> ParseScenario(const json& scenario, std::string& error)
{
    if (!scenario.is_object() || !scenario.contains("devices") || !scenario["devices"].is_array()) {
        error = "a scenario is an object with a \"devices\" list";
        return std::nullopt;
    }
    // A missing "version" is accepted; any value that is present and is not 1 is refused.
    if (scenario.contains("version") && scenario["version"] != 1) {
        error = "this simulator reads scenario version 1";
        return std::nullopt;
    }
    // When "defaults" is absent it becomes an empty object, so each device is read with no shared
    // values.
    const json defaults = scenario.value("defaults", json::object());
    std::vector<DeviceSpec> devices;
    std::set<std::string> seen;
    // Stops at the first bad device and returns no list at all. Device numbers in errors count
    // from 1, so the first entry is "device 1".
    for (std::size_t i = 0; i < scenario["devices"].size(); ++i) {
        std::string deviceError;
        auto spec = DeviceSpecFromJson(scenario["devices"][i], defaults, deviceError);
        if (!spec) {
            error = "device " + std::to_string(i + 1) + ": " + deviceError;
            return std::nullopt;
        }
        // Two entries with the same Id() are refused, and the later one is the one reported.
        if (!seen.insert(spec->Id()).second) {
            error = "device " + std::to_string(i + 1) + ": hardware address " + spec->mac + " is used twice";
            return std::nullopt;
        }
        devices.push_back(std::move(*spec));
    }
    return devices;
}

std::optional<std::vector<DeviceSpec>> LoadScenarioFile(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot open scenario " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    // Parsing with exceptions turned off yields a discarded value instead of throwing on bad text.
    const json scenario = json::parse(text.str(), nullptr, false);
    if (scenario.is_discarded()) {
        error = "scenario " + path + " is not valid JSON";
        return std::nullopt;
    }
    auto devices = ParseScenario(scenario, error);
    if (!devices)
        error = path + ": " + error;
    return devices;
}

json ScenarioToJson(const std::vector<DeviceSpec>& devices)
{
    json list = json::array();
    for (const DeviceSpec& spec : devices)
        list.push_back(DeviceSpecToJson(spec));
    // Writes no "defaults", so every device carries all of its own fields and ParseScenario can
    // read the result back.
    return {{"version", 1}, {"devices", list}};
}

void FillFromModelList(std::vector<DeviceSpec>& devices, const std::vector<ModelEntry>& models)
{
    for (DeviceSpec& spec : devices) {
        if (spec.kind != DeviceKind::Maker)
            continue;
        for (const ModelEntry& model : models)
            if (model.model == spec.model) {
                if (spec.family.empty())
                    spec.family = model.family;
                if (spec.cameraType.empty())
                    spec.cameraType = model.cameraType;
                break;
            }
    }
}

void ShiftLowPorts(std::vector<DeviceSpec>& devices, int shift)
{
    // A zero or negative shift leaves every port as it is.
    if (shift <= 0)
        return;
    // With a shift of 8000, port 80 becomes 8080 and 443 becomes 8443, while 8080 stays unchanged.
    // A port whose shifted value would pass 65535 also stays as it is.
    for (DeviceSpec& spec : devices)
        for (int* port : {&spec.factory.httpPort, &spec.factory.httpsPort})
            if (*port < 1024 && *port + shift <= 65535)
                *port += shift;
}

}  // namespace orvane::devsim
