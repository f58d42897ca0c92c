#pragma once

#include "core/DeviceCommonInfo.h"
#include "devsim/DeviceSpec.h"
#include "devsim/Simulator.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Simulated devices for the hand-off tests, each test on its own 127.212.<block>.x
// addresses so test executables may run side by side.
namespace orvane::handoff_test {

std::string Ip(int block, int host);

// A maker device: `family`, model "<family>-T", firmware "1.0.0", HTTP on port 8080,
// login admin/qilto; `extra` overrides any field.
devsim::DeviceSpec MakerDevice(const std::string& mac, const std::string& family, const std::string& ip,
                               const nlohmann::json& extra = nlohmann::json::object());
devsim::DeviceSpec OnvifDevice(const std::string& mac, const std::string& ip,
                               const nlohmann::json& extra = nlohmann::json::object());

// Started, with restarts of `restartMs`; fails the test when it cannot start.
std::unique_ptr<devsim::Simulator> StartSimulator(const std::vector<devsim::DeviceSpec>& devices, int restartMs = 300);

// Starts the devices `make(block)` gives on the first block of 127.212.<block>.x from
// `firstBlock` on whose addresses are free, so test processes running side by side
// (ctest -j) never share a device; `block` receives the block taken.
std::unique_ptr<devsim::Simulator> StartOnFreeBlock(int firstBlock,
                                                    const std::function<std::vector<devsim::DeviceSpec>(int)>& make,
                                                    int& block, int restartMs = 300);

// A path for a test's own file in the temporary folder, unique to this process, so
// test processes running side by side never share (or remove) each other's files.
std::string TempPath(const std::string& name);

// The device's settings now (by MAC).
devsim::DeviceSettings SettingsOf(const devsim::Simulator& simulator, const std::string& mac);
std::string FirmwareOf(const devsim::Simulator& simulator, const std::string& mac);

// The record the application would hold for the maker's device `mac` as it is now
// (current address and ports), checked as connected with the login `user`/`password`.
DeviceCommonInfo RecordOf(const devsim::Simulator& simulator, const std::string& mac, const std::string& user,
                          const std::string& password);

// What the application's background checker makes of the maker's device `mac` as it
// is now (its current address and ports) when it holds the login `user`/`password`:
// one real check of a record in a database of its own.
DeviceStatus CheckedStatus(const devsim::Simulator& simulator, const std::string& mac, const std::string& user,
                           const std::string& password);

}  // namespace orvane::handoff_test
