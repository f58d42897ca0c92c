/*
 * Builds the simulated devices and device records that the hand-off tests share. Device specs are
 * written as JSON defaults, with the caller's overrides merged on top, and parsed into simulator
 * specs. Simulators start with no reply or search delay. One variant tries address blocks until it
 * can bind a free one, so parallel test processes stay apart. The readers take a device's current
 * state from a running simulator by MAC and record a test failure when it is missing. RecordOf and
 * CheckedStatus turn that state into the record the application would hold and run the real device
 * checker on it.
 */
#include "SimulatedDevices.h"

#include "checking/DeviceChecker.h"
#include "core/DeviceInfoDB.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace orvane::handoff_test {

std::string Ip(int block, int host)
{
    return "127.212." + std::to_string(block) + "." + std::to_string(host);
}

namespace {

devsim::DeviceSpec Spec(nlohmann::json device, const nlohmann::json& extra)
{
    // Keys in extra replace the defaults or add new fields.
    for (const auto& [key, value] : extra.items())
        device[key] = value;
    std::string error;
    auto spec = devsim::DeviceSpecFromJson(device, nlohmann::json(), error);
    EXPECT_TRUE(spec) << error << " in " << device.dump();
    // A spec that does not parse fails the test, and a default-constructed spec is returned so the
    // caller can carry on.
    return spec ? *spec : devsim::DeviceSpec{};
}

}  // namespace

devsim::DeviceSpec MakerDevice(const std::string& mac, const std::string& family, const std::string& ip,
                               const nlohmann::json& extra)
{
    return Spec({{"mac", mac},
                 {"family", family},
                 {"model", family + "-T"},
                 {"firmware", "1.0.0"},
                 {"ip", ip},
                 {"http_port", 8080},
                 {"search", false}},
                extra);
}

devsim::DeviceSpec OnvifDevice(const std::string& mac, const std::string& ip, const nlohmann::json& extra)
{
    return Spec({{"mac", mac},
                 {"kind", "onvif"},
                 {"onvif", true},
                 {"model", "OV-T"},
                 {"manufacturer", "Other"},
                 {"firmware", "5.5"},
                 {"ip", ip},
                 {"http_port", 8080},
                 {"search", false}},
                extra);
}

std::unique_ptr<devsim::Simulator> StartSimulator(const std::vector<devsim::DeviceSpec>& devices, int restartMs)
{
    devsim::SimulatorOptions options;
    options.replyDelayMs = 0;
    options.searchDelayMs = 0;
    options.restartMs = restartMs;
    auto simulator = std::make_unique<devsim::Simulator>(options);
    std::string error;
    // A failed start fails the test, but the unstarted simulator is still returned.
    EXPECT_TRUE(simulator->Start(devices, error)) << error;
    return simulator;
}

std::unique_ptr<devsim::Simulator> StartOnFreeBlock(int firstBlock,
                                                    const std::function<std::vector<devsim::DeviceSpec>(int)>& make,
                                                    int& block, int restartMs)
{
    devsim::SimulatorOptions options;
    options.replyDelayMs = 0;
    options.searchDelayMs = 0;
    options.restartMs = restartMs;
    std::string error;
    // Blocks 1 to 250, starting at firstBlock; a block another test process holds fails
    // to bind and the next is tried.
    for (int attempt = 0; attempt < 250; ++attempt) {
        // The sequence wraps from 250 back to 1. With firstBlock 90, attempt 0 tries block 90 and
        // attempt 161 tries (89 + 161) % 250 + 1 = 1.
        block = (firstBlock - 1 + attempt) % 250 + 1;
        // Each attempt uses a fresh simulator and a fresh make(block), so the addresses always
        // match the block tried. A failed simulator is destroyed at the end of the iteration.
        auto simulator = std::make_unique<devsim::Simulator>(options);
        if (simulator->Start(make(block), error))
            return simulator;
    }
    ADD_FAILURE() << "no free block of 127.212.x.y: " << error;
    // When every block fails, block holds the last one tried and the returned simulator was never
    // started.
    return std::make_unique<devsim::Simulator>(options);
}

std::string TempPath(const std::string& name)
{
    // gtest's TempDir already ends with a path separator, so the name follows it directly.
    return testing::TempDir() + "orvane-" + std::to_string(getpid()) + "-" + name;
}

devsim::DeviceSettings SettingsOf(const devsim::Simulator& simulator, const std::string& mac)
{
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

DeviceCommonInfo RecordOf(const devsim::Simulator& simulator, const std::string& mac, const std::string& user,
                          const std::string& password)
{
    const auto status = simulator.Device(mac);
    EXPECT_TRUE(status) << mac;
    DeviceCommonInfo record;
    if (!status)
        return record;
    const devsim::DeviceSettings& now = status->settings;
    record.SetMAC(mac);
    record.ModelName = status->spec.model;
    record.CustomerModelName = status->spec.model;
    record.ModelType = status->spec.family;
    record.HostName = now.hostName;
    record.FirmwareVersion = status->spec.firmware;
    // The order is wired address, then wireless, then zero-conf.
    record.Addresses = {now.ip, now.wirelessIp, now.zeroConfIp};
    record.ActiveIPIndex = DeviceCommonInfo::IP;
    record.HTTPPort = now.httpPort;
    record.HTTPSPort = now.httpsPort;
    record.VideoPort = now.videoPort;
    // Bit 1 stands for HTTP and bit 2 for HTTPS, so a device serving both gets 3.
    record.HTTPSupport = (now.http ? 1u : 0u) | (now.https ? 2u : 0u);
    record.UserName = user;
    record.Password = password;
    record.CheckStatus = DeviceStatus::Connected;
    return record;
}

DeviceStatus CheckedStatus(const devsim::Simulator& simulator, const std::string& mac, const std::string& user,
                           const std::string& password)
{
    DeviceCommonInfo record = RecordOf(simulator, mac, user, password);
    // The status is reset so that the value read back afterwards can only come from the checker.
    record.CheckStatus = DeviceStatus::NotChecked;
    // A fresh database per call keeps checks from seeing each other's records.
    DeviceInfoDB database;
    EXPECT_TRUE(database.AddDevice(record));
    DeviceCheckerOptions options;
    options.modelListPath = ORVANE_SOURCE_DIR "/data/ModelList.xml";
    DeviceChecker checker(&database, nullptr, options);
    checker.RunCheck(record);
    DeviceCommonInfo checked;
    // The status is read back from the database, where the checker stores its result, rather than
    // from the local record.
    EXPECT_TRUE(database.FindDevice(record, checked));
    return checked.CheckStatus;
}

}  // namespace orvane::handoff_test
