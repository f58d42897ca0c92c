/*
 * Builds device records as the application holds them: from a simulated device's spec and
 * settings, from a running simulator's current state, or as numbered fixtures. The simulator form
 * reuses the spec form, then replaces the login and check status.
 */
#include "Records.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/Settings.h"

namespace orvane::test {

DeviceCommonInfo RecordOf(const devsim::DeviceSpec& device)
{
    return RecordOf(device, device.factory);
}

DeviceCommonInfo RecordOf(const devsim::DeviceSpec& device, const devsim::DeviceSettings& s)
{
    DeviceCommonInfo record;
    // As discovery stores a device it finds: with the default login of the settings.
    record.SetUserName(kFactoryUserName);
    record.SetPassword(kFactoryPassword);
    // Wired, wireless and zero-conf addresses in that order; the active index then selects the
    // wired one.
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
        // Bit 1 marks HTTP and bit 2 HTTPS: a device serving both gets 3, one serving HTTPS only
        // gets 2.
        record.HTTPSupport = (s.http ? 1u : 0u) | (s.https ? 2u : 0u);
    } else {
        record.ModelName = "Unknown ONVIF Device";
        record.ONVIFSupport = 1;
        record.HTTPSupport = 3;
        // The service address prefers plain HTTP; only a device without it gets the https URI on
        // its HTTPS port.
        record.ONVIFServiceURI = s.http ? ServiceUri(s.ip, s.httpPort) : ServiceUri(s.ip, s.httpsPort, true);
    }
    return record;
}

DeviceCommonInfo RecordOf(const devsim::Simulator& simulator, const std::string& mac, const std::string& user,
                          const std::string& password)
{
    const auto status = simulator.Device(mac);
    EXPECT_TRUE(status) << mac;
    // An unknown MAC has already failed the test; the empty record lets it carry on.
    if (!status)
        return {};
    DeviceCommonInfo record = RecordOf(status->spec, status->settings);
    record.UserName = user;
    record.Password = password;
    record.CheckStatus = DeviceStatus::Connected;
    return record;
}

std::string ServiceUri(const std::string& ip, int port, bool tls)
{
    return std::string(tls ? "https://" : "http://") + ip + ":" + std::to_string(port) + "/onvif/device_service";
}

DeviceCommonInfo MakeDevice(int n, const std::string& model, const std::string& type, DeviceStatus status)
{
    DeviceCommonInfo device;
    char mac[32];
    // Only the low 16 bits of n reach the MAC: n = 300 gives 02:A7:F1:00:01:2C.
    std::snprintf(mac, sizeof(mac), "02:A7:F1:00:%02X:%02X", (n >> 8) & 0xFF, n & 0xFF);
    device.SetMAC(mac);
    device.ModelName = model;
    device.CustomerModelName = model;
    device.ModelType = type;
    device.CameraType = "Box";
    device.HostName = "cam-" + std::to_string(n);
    // 250 hosts per third octet, numbered from 1: n = 300 gives 10.0.1.51.
    device.Addresses[DeviceCommonInfo::IP] = "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
    device.ActiveIPIndex = DeviceCommonInfo::IP;
    device.FirmwareVersion = "2.1." + std::to_string(n);
    device.HTTPPort = 80;
    device.HTTPSupport = 1;
    device.CheckStatus = status;
    return device;
}

}  // namespace orvane::test
