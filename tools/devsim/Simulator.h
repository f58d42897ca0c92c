#pragma once

#include "devsim/DeviceSpec.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A whole simulated network in one process: the maker's devices and other makers' ONVIF
// cameras, each on its own 127.x.y.z addresses, answering the maker's search protocol,
// WS-Discovery, their web pages and ONVIF device management, with the faults their
// scenario gives them. One io thread serves everything; the public operations may be
// called from any thread and wait for that thread to carry them out.
namespace orvane::devsim {

enum class BindMode {
    Auto,        // per address on loopback, every address inside a network namespace
    PerAddress,  // one socket per device address and port
    Wildcard,    // one socket per port on every address
};

struct SimulatorOptions {
    bool netnsOk = false;  // may serve addresses off loopback, broadcast and multicast
    BindMode bind = BindMode::Auto;
    int replyDelayMs = 500;   // WS-Discovery random reply delay bound (APP_MAX_DELAY)
    int searchDelayMs = 100;  // random delay bound for answers to broadcast searches
    int restartMs = 5000;     // how long a restart keeps a device offline
    std::uint16_t searchPort = 9760;
    std::uint16_t wsdPort = 3702;
    int controlPort = -1;  // JSON control channel on 127.0.0.1; 0 = any free port; -1 = none
    int idleTimeoutMs = 30000;
    // With netnsOk: a program run as `PROGRAM OLD_IP NEW_IP PREFIX_LENGTH` whenever a
    // device's wired address or mask changes, so the namespace's own addresses follow the
    // devices (for example a script around `ip addr`). Empty: none.
    std::string moveHook;
};

struct DeviceCounters {
    std::uint64_t search = 0, wsd = 0, web = 0, onvif = 0;
};

// A copy of one device's state at the moment it was asked for.
struct DeviceStatus {
    DeviceSpec spec;          // what the scenario says, factory settings included
    DeviceSettings settings;  // the settings now
    std::string state;        // "online", "offline", "restarting"
    DeviceCounters counters;
    std::int64_t lastSearchReplyMs = 0;  // Unix time in ms of the last reply sent; 0 = never
    std::int64_t lastWsdReplyMs = 0;
    std::int64_t firstSearchReplyMs = 0;  // the first reply since the simulator started, for latency runs
    std::int64_t firstWsdReplyMs = 0;
    int reboots = 0, resets = 0, factoryDefaults = 0, moves = 0;
};

struct SimulatorStats {
    std::size_t devices = 0, online = 0, sockets = 0, connections = 0;
    DeviceCounters totals;
    std::int64_t lastSearchReplyMs = 0;
    std::int64_t lastWsdReplyMs = 0;
    std::int64_t startedMs = 0;
};

nlohmann::json StatusToJson(const DeviceStatus& status);
nlohmann::json StatsToJson(const SimulatorStats& stats);

class Simulator {
public:
    explicit Simulator(const SimulatorOptions& options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens every socket and starts the io thread. False with a clear `error` when a
    // device breaks the loopback rule, two devices share an address, or a socket cannot
    // be opened; nothing keeps running then.
    bool Start(const std::vector<DeviceSpec>& devices, std::string& error);
    void Stop();
    bool Running() const;
    std::uint16_t ControlPort() const;

    std::vector<DeviceStatus> Devices() const;
    // `id` is the device's hardware address in any common spelling.
    std::optional<DeviceStatus> Device(const std::string& id) const;
    SimulatorStats Stats() const;

    bool AddDevice(const DeviceSpec& spec, std::string& error);
    bool RemoveDevice(const std::string& id, std::string& error);
    // Changes settings ("ip", "user", "http_port", ...) and properties ("faults",
    // "onvif_auth", "clock_skew_s", ...) with the scenario's field names.
    bool ModifyDevice(const std::string& id, const nlohmann::json& patch, std::string& error);
    bool Restart(const std::string& id, std::optional<int> offlineMs, std::string& error);
    bool Reset(const std::string& id, std::string& error);
    bool FactoryDefault(const std::string& id, std::string& error);
    bool SetOffline(const std::string& id, int offlineMs, std::string& error);
    void ResetCounters();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::devsim
