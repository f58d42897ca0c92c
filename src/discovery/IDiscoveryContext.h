#pragma once

// What the reply parsers need from the device finder. The finder implements it; tests,
// fuzz targets and benchmarks use small implementations of their own.
//
// Threads: every member may be called from several pool workers at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/DeviceCommonInfo.h"
#include "discovery/DiscoverySettings.h"

namespace orvane {

class ModelCatalog;

// A login a look-up may try (a site's list of logins, say).
struct LookupLogin {
    std::string userName;
    std::string password;
    // May it go in clear text (a WS-Security PasswordText) to a device that takes no
    // challenge-response? Site logins only where the installer allows it.
    bool inClear = true;
};

// What a hardware-address look-up got.
struct HardwareAddressAnswer {
    std::optional<std::string> address;  // as the device wrote it
    bool refused = false;                // the device refused the login (another may work)
    bool answered = false;               // an ONVIF service answered at all (with or without these)
};

class IDiscoveryContext {
public:
    // Gets a copy of the stored record of the device (or null when it is new) and returns
    // the record to store, or nothing to store nothing.
    using Merge = std::function<std::optional<DeviceCommonInfo>(const DeviceCommonInfo* stored)>;

    virtual ~IDiscoveryContext() = default;

    // False once the search was stopped: parsers then stop early and store nothing.
    virtual bool Searching() const = 0;
    // The finder's model catalog; read-only after loading.
    virtual const ModelCatalog& Catalog() const = 0;
    // The logins a device seen for the first time starts with; the built-in defaults
    // unless the context was given others.
    virtual DiscoveryLogins NewDeviceLogins() const { return {}; }

    // Looks `lookup` up in the database and stores what `merge` makes of it (the
    // database's MergeDevice): the look-up, the merge and the store are one step that
    // no other writer can interleave with, so two replies of one device (one per
    // protocol), a check result and a command never overwrite each other's fields.
    // `merge` runs under the database's lock: quick, blocking on nothing. Nothing is
    // looked up or stored once Searching() is false or another search began. True when
    // stored.
    virtual bool MergeAndStore(const DeviceCommonInfo& lookup, const Merge& merge, std::int32_t generation) = 0;

    // The hardware address text of the first network interface the device's ONVIF
    // service reports (GetNetworkInterfaces, logged in with the record's UserName and
    // Password, in clear text only with `passwordInClear`), as the device wrote it;
    // `refused` when the device turned the login down.
    virtual HardwareAddressAnswer AskHardwareAddress(const DeviceCommonInfo& record, bool passwordInClear) = 0;

    // Learns the hardware address of `stored`, a record just stored without one
    // (LearnHardwareAddress). By default at once, on the calling thread: true when the
    // record changed. The finder queues it for its look-up workers instead and returns
    // false, so a slow device never holds up the storing of the replies behind it.
    virtual bool LookUpHardwareAddress(const DeviceCommonInfo& stored, std::int32_t generation);

    // A reply from `source` (IPv4, host byte order; 0: not known) announces the device
    // known by `identity` (its hardware address, endpoint reference or address). False
    // when that source has already announced as many other devices as one address
    // plausibly answers for in this search: the reply is then dropped. Admits all by
    // default.
    virtual bool AdmitDevice(std::uint32_t source, const std::string& identity)
    {
        (void)source;
        (void)identity;
        return true;
    }

    // The logins a look-up tries after the device's own, in order; none by default.
    virtual std::vector<LookupLogin> SiteLogins() const { return {}; }
    // The device refused every login a look-up offered it; the checker then offers it one
    // login a check, so a wrong list costs a device no more refusals than a check alone.
    virtual void NoteLookupRefused(const DeviceCommonInfo& record) { (void)record; }
};

}  // namespace orvane
