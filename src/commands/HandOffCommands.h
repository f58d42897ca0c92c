#pragma once

// The commands that hand the selected devices to another program part or to the
// platform: remote setup, multi-device quick setup and firmware upgrade, quick view,
// the device's web page, the emergency upgrade program and log-in. Builders turn
// records into exactly what each receiver gets; the commands apply the selection
// rules and call the receivers.
//
// Device data is outside input: the web page address is built only from a checked
// IPv4 address and a port number, and the upgrade program gets the address as one
// element of an argument vector (it is never started through a shell).
//
// Threads: user-interface thread; the receivers run synchronously on it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/CommandRun.h"
#include "core/DeviceCommonInfo.h"
#include "core/SearchProtocol.h"

namespace orvane {

class DeviceCtrler;
class ICommandPrompts;
struct LoginRequest;

// One device of the list handed to the multiple-device setup library.
struct SetupDeviceInfo {
    std::string modelName;  // ModelName
    std::string modelType;  // ModelType
    std::string address;    // ActiveIP()
    std::int32_t port = 0;  // HTTPPort with HTTP (bit 0), else HTTPSPort with HTTPS (bit 1), else HTTPPort
    std::string user;
    std::string password;
    bool secure = false;  // true only when the device serves HTTPS and not HTTP
    std::string mac;      // MAC: whose login a quick setup changed

    bool operator==(const SetupDeviceInfo&) const = default;
};

// In the order of `devices`.
std::vector<SetupDeviceInfo> BuildSetupDeviceInfos(const DeviceList& devices);

// What the quick-view library is opened with.
inline constexpr std::uint32_t kQuickViewKindNone = 0;
inline constexpr std::uint32_t kQuickViewKindMaker = kSearchProtocolMaker;
inline constexpr std::uint32_t kQuickViewKindOnvif = kSearchProtocolOnvif;
// The address text fits a 1024-byte buffer with room for its terminator.
inline constexpr std::size_t kQuickViewAddressMax = 1022;
inline constexpr const char* kModelListFileName = "ModelList.xml";

struct QuickViewRequest {
    std::string address;  // "http(s)://<active address>:<port>/config.txt", a service address, or empty
    std::string user;
    std::string password;
    std::uint32_t kind = kQuickViewKindNone;
    std::string modelListFile = kModelListFileName;

    bool operator==(const QuickViewRequest&) const = default;
};

// A device of the maker's families (while the grid does not show the "ONVIF" node)
// is viewed through its "/config.txt"; otherwise an ONVIF device through its service
// address; otherwise with an empty address and kind 0.
QuickViewRequest BuildQuickViewRequest(const DeviceCommonInfo& device, bool showingOnvif);

// "http://<address>:<port>" or "https://<address>:<port>" for the device's web page;
// none when it serves neither protocol, or its active address is no IPv4 address, or
// its port is no TCP port.
std::optional<std::string> WebPageAddress(const DeviceCommonInfo& device);

// How a program is started: no shell, the arguments as they stand.
struct ProgramLaunch {
    std::string program;                 // full path
    std::vector<std::string> arguments;  // without the program itself
    std::string workingFolder;

    bool operator==(const ProgramLaunch&) const = default;
};

inline constexpr const char* kEmergencyUpgradeProgram = "update";

// The emergency upgrade program in `folder` (the executable's folder), started there
// with the device's wired address (not its active one) as its first argument, then
// "--port=N" and "--https" for the web port the device serves, when it serves one.
ProgramLaunch EmergencyUpgradeLaunch(const DeviceCommonInfo& device, const std::string& folder);

// The maker's multiple-device setup library (quick setup, firmware upgrade) and the
// quick-view library. Each call returns when the library's own window closes.
class IHandOffLibraries {
public:
    virtual ~IHandOffLibraries() = default;
    virtual void DoQuickSetup(const std::vector<SetupDeviceInfo>& devices) = 0;
    virtual void DoFirmwareUpdate(const std::vector<SetupDeviceInfo>& devices) = 0;
    virtual void OpenQuickView(const QuickViewRequest& request) = 0;
};

// What the platform does for the commands; the widget layer implements it.
class IPlatformShell {
public:
    virtual ~IPlatformShell() = default;
    // Opens `address` in the system's browser.
    virtual bool OpenWebPage(const std::string& address) = 0;
    // Starts the program detached (no shell, no waiting); false when it could not start.
    virtual bool StartProgram(const ProgramLaunch& launch) = 0;
};

// Opens one device in its family's remote setup; RemoteSetup.h's OpenRemoteSetup has
// this shape.
using RemoteSetupOpener = bool (*)(const DeviceCommonInfo& record, std::uintptr_t parentWindow, std::int32_t webPort,
                                   std::int32_t secondPort, std::int32_t useHttps, const std::string& userName,
                                   const std::string& password, bool showingOnvif);

// "&Remote Setup...": several devices go to quick setup; one device to its family's
// remote setup on its web port (nothing when it serves no web protocol). Returns
// true when something was opened.
bool RemoteSetupCommand(const DeviceList& selected, bool showingOnvif, std::uintptr_t parentWindow,
                        IHandOffLibraries* libraries, RemoteSetupOpener open);
// "&Upgrade Firmware...": every selected device, one or more.
bool UpgradeFirmwareCommand(const DeviceList& selected, IHandOffLibraries* libraries);
// "&Quick View...": exactly one selected device.
bool QuickViewCommand(const DeviceList& selected, bool showingOnvif, IHandOffLibraries* libraries);
// "Open Web Page" (and the double click): the first selected device.
bool OpenWebPageCommand(const DeviceList& selected, IPlatformShell* shell);
// "Emergency Firmware Upgrade": exactly one selected device; nothing is reported when
// the program cannot be started.
bool EmergencyUpgradeCommand(const DeviceList& selected, const std::string& programFolder, IPlatformShell* shell);
// Checks the stored record of a device now and gives its status then; nothing when it
// could not be checked (no checker, or the list no longer holds it). Runs on the
// command's thread.
using CheckDeviceNow = std::function<std::optional<DeviceStatus>(const DeviceCommonInfo& device)>;

// "Log In": the dialog starts empty, or with the login of the one selected device;
// on OK every selected device gets the entered login, one at a time through `runner`
// (null: here), and with `checkNow` is checked with it at once: a device that refuses
// the login, or does not answer, is a failed result with that reason. Returns the
// number done.
inline constexpr const char* kLogInTitle = "Log In";
int LogInCommand(const DeviceList& selected, DeviceCtrler& ctrler, ICommandPrompts& prompts,
                 ICommandRunner* runner = nullptr, const CheckDeviceNow& checkNow = {});
// What the "Account" dialog says about `selected` (see LoginRequest).
LoginRequest DescribeLogin(const DeviceList& selected);

}  // namespace orvane
