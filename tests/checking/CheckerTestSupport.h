#pragma once

// Helpers shared by the checker tests: simulated devices on private blocks of
// loopback addresses (127.77.<block>.<host>; nothing else in the tests uses 127.77),
// the records discovery would store for them, and a polling wait.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceCommonInfo.h"
#include "devsim/DeviceSpec.h"
#include "devsim/Simulator.h"

namespace orvane::test {

// Web ports of every simulated device (unprivileged, so no root is needed).
inline constexpr int kHttpPort = 18080;
inline constexpr int kHttpsPort = 18443;

// "127.77.<block>.<host>"
std::string Address(int block, int host);
// "02:A7:F1:<block>:<host>:<n>" in hex, unique per block, host and n.
std::string Mac(int block, int host, int n = 0);

// A maker's device of `family` answering on `ip` with plain HTTP.
devsim::DeviceSpec MakerDevice(const std::string& mac, const std::string& family, const std::string& ip);
// Another maker's ONVIF camera on `ip` with plain HTTP (WS-Discovery off: the tests
// seed the database themselves).
devsim::DeviceSpec OnvifCamera(const std::string& mac, const std::string& model, const std::string& ip);

// The record discovery stores for the device: addresses, hardware address, family,
// ports and web schemes from the search reply (maker) or the WS-Discovery answer
// (ONVIF), ActiveIPIndex 0, CheckStatus NotChecked, the default login.
DeviceCommonInfo RecordOf(const devsim::DeviceSpec& device);
// "http://<ip>:<port>/onvif/device_service" (https when `tls`).
std::string ServiceUri(const std::string& ip, int port, bool tls = false);

// A started simulator, or null with `error` set.
std::unique_ptr<devsim::Simulator> StartSimulator(const std::vector<devsim::DeviceSpec>& devices, std::string& error);

// Polls `done` every 20 ms until it holds or `timeout` passes; its last answer.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// The shipped model list.
std::string ModelListPath();

}  // namespace orvane::test
