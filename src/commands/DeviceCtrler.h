#pragma once

// Writes a device back into the device database after a user command: marks it as
// not checked after a maintenance command or an address change, so that the checker
// probes it afresh, or stores the login the user entered.
//
// Each operation changes the stored record in one step of the database (MergeDevice),
// so a check result or a discovery reply stored at the same moment is neither lost nor
// able to undo the change, and starts the device's check afresh: a check that was
// already running does not store its (older) result. The database tells its observers
// (the views show the change through them).
//
// Threads: the user-interface thread calls it; the database may be written by other
// threads meanwhile (the checker, the finder).

#include <functional>
#include <string>

#include "core/DeviceCommonInfo.h"

namespace orvane {

class DeviceInfoDB;

class DeviceCtrler {
public:
    // `database` is not owned and must outlive the object.
    explicit DeviceCtrler(DeviceInfoDB* database);
    virtual ~DeviceCtrler();
    DeviceCtrler(const DeviceCtrler&) = delete;
    DeviceCtrler& operator=(const DeviceCtrler&) = delete;

    // The stored record of the same device gets CheckStatus NotChecked. False (and
    // nothing happens) when the database does not hold the device.
    bool MarkUnchecked(const DeviceCommonInfo& device);
    // The stored record of the same device gets `user` and `password`. False when
    // the database does not hold the device.
    bool LoginDevice(const std::string& user, const std::string& password, const DeviceCommonInfo& device);

private:
    bool Change(const DeviceCommonInfo& device, const std::function<void(DeviceCommonInfo&)>& change);

    DeviceInfoDB* database_;
};

}  // namespace orvane
