#pragma once

#include "devsim/DeviceSpec.h"
#include "devsim/ModelList.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// Scenario files: {"version": 1, "defaults": {...}, "devices": [{...}, ...]} (docs/devsim.md).
namespace orvane::devsim {

std::optional<std::vector<DeviceSpec>> ParseScenario(const nlohmann::json& scenario, std::string& error);
std::optional<std::vector<DeviceSpec>> LoadScenarioFile(const std::string& path, std::string& error);
nlohmann::json ScenarioToJson(const std::vector<DeviceSpec>& devices);

// Gives the maker's devices that name only a model the family and camera type the model
// list holds for it.
void FillFromModelList(std::vector<DeviceSpec>& devices, const std::vector<ModelEntry>& models);

// Serves every port below 1024 at port + shift, for runs without the right to bind them.
void ShiftLowPorts(std::vector<DeviceSpec>& devices, int shift);

}  // namespace orvane::devsim
