/*
 * Builds simulated devices for the checker tests, the database records that match them, a running
 * simulator, and a polling wait. The device builders fill a DeviceSpec's factory settings with the
 * shared web ports and a host name derived from the address. RecordOf turns such a spec into the
 * DeviceCommonInfo a test adds to the database, so a spec and its record agree on addresses, ports
 * and hardware address.
 */
#include "CheckerTestSupport.h"

#include <cstdio>
#include <thread>

#include "core/Settings.h"

namespace orvane::test {

std::string Address(int block, int host)
{
    return "127.77." + std::to_string(block) + "." + std::to_string(host);
}

std::string Mac(int block, int host, int n)
{
    char text[18];
    // Masking each value to one byte keeps every %02X field at two hex digits, so the 17
    // characters and the terminator fit the buffer; block 10, host 3, n 0 gives
    // "02:A7:F1:0A:03:00".
    std::snprintf(text, sizeof text, "02:A7:F1:%02X:%02X:%02X", block & 0xFF, host & 0xFF, n & 0xFF);
    return text;
}

devsim::DeviceSpec MakerDevice(const std::string& mac, const std::string& family, const std::string& ip)
{
    devsim::DeviceSpec device;
    device.mac = mac;
    device.kind = devsim::DeviceKind::Maker;
    device.family = family;
    // Only "TorModel" gets a fixed model name; any other family becomes "SIM-" plus the family,
    // for example "SIM-VekModel".
    device.model = family == "TorModel" ? "TRN-B2120" : "SIM-" + family;
    device.manufacturer = "Morvex";
    device.firmware = "1.0.0";
    device.search = false;
    device.factory.ip = ip;
    device.factory.httpPort = kHttpPort;
    device.factory.httpsPort = kHttpsPort;
    device.factory.hostName = "dev-" + ip;
    return device;
}

devsim::DeviceSpec OnvifCamera(const std::string& mac, const std::string& model, const std::string& ip)
{
    devsim::DeviceSpec device;
    device.mac = mac;
    device.kind = devsim::DeviceKind::Onvif;
    device.model = model;
    device.manufacturer = "Acme";
    device.firmware = "4.2.1";
    device.search = false;
    device.wsd = false;
    device.onvif = true;
    device.factory.ip = ip;
    device.factory.httpPort = kHttpPort;
    device.factory.httpsPort = kHttpsPort;
    device.factory.hostName = "cam-" + ip;
    return device;
}

std::string ServiceUri(const std::string& ip, int port, bool tls)
{
    return std::string(tls ? "https://" : "http://") + ip + ":" + std::to_string(port) + "/onvif/device_service";
}

DeviceCommonInfo RecordOf(const devsim::DeviceSpec& device)
{
    const devsim::DeviceSettings& s = device.factory;
    DeviceCommonInfo record;
    // As discovery stores a device it finds: with the default login of the settings.
    record.SetUserName(kFactoryUserName);
    record.SetPassword(kFactoryPassword);
    // All three address slots are kept, empty ones included, and the index below picks the wired
    // address.
    record.Addresses = {s.ip, s.wirelessIp, s.zeroConfIp};
    record.ActiveIPIndex = DeviceCommonInfo::IP;
    if (device.kind == devsim::DeviceKind::Maker) {
        record.SetMAC(device.mac);
        record.ModelName = device.model;
        record.CustomerModelName = device.model;
        record.ModelType = device.family;
        record.HostName = s.hostName;
        record.FirmwareVersion = device.firmware;
        record.VideoPort = s.videoPort;
        record.HTTPPort = s.httpPort;
        record.HTTPSPort = s.httpsPort;
        // Bit 1 marks HTTP and bit 2 HTTPS, so a device with both gets 3.
        record.HTTPSupport = (s.http ? 1u : 0u) | (s.https ? 2u : 0u);
    } else {
        // An ONVIF record gets no hardware address, unlike the maker branch.
        record.ModelName = "Unknown ONVIF Device";
        record.ONVIFSupport = 1;
        record.HTTPSupport = 3;
        // Plain HTTP on the HTTP port when HTTP is on; otherwise https on the HTTPS port.
        record.ONVIFServiceURI = s.http ? ServiceUri(s.ip, s.httpPort) : ServiceUri(s.ip, s.httpsPort, true);
    }
    return record;
}

std::unique_ptr<devsim::Simulator> StartSimulator(const std::vector<devsim::DeviceSpec>& devices, std::string& error)
{
    devsim::SimulatorOptions options;
    // Replies come at once, and idle connections close after 15 s.
    options.replyDelayMs = 0;
    options.idleTimeoutMs = 15000;
    auto simulator = std::make_unique<devsim::Simulator>(options);
    if (!simulator->Start(devices, error))
        return nullptr;
    return simulator;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ModelListPath()
{
    return std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
}

}  // namespace orvane::test
