/*
 * Keeps one optional text per hardware address in a map guarded by one mutex. Update routes
 * database notifications to AddDevices or RemoveDevices, which open or drop entries.
 * SetDeviceConfig fills only an entry that is already open, and GetDeviceConfig copies the text
 * out under the lock and parses it after releasing it.
 */
#include "core/MorvexDeviceSpec.h"

#include "core/DeviceInfoDB.h"

namespace orvane {

MorvexDeviceSpec::~MorvexDeviceSpec()
{
    // Leave the subject before the store goes away, not only in ~IObserver.
    if (ISubject* subject = GetSubject())
        subject->Detach(this);
}

void MorvexDeviceSpec::Update(int code, const DeviceList& devices)
{
    // Added and updated both go through AddDevices, whose try_emplace leaves an existing entry's
    // text alone; any other code is ignored.
    if (code == WM_DEVICES_ADDED || code == WM_DEVICES_UPDATED)
        AddDevices(devices);
    else if (code == WM_DEVICES_REMOVED)
        RemoveDevices(devices);
}

void MorvexDeviceSpec::AddDevices(const DeviceList& devices)
{
    std::lock_guard lock(lock_);
    for (const DeviceCommonInfo& device : devices) {
        // A record without a MAC gets no entry, since the store is keyed by it.
        if (!device.MAC.empty())
            store_.try_emplace(device.MAC);
    }
}

void MorvexDeviceSpec::RemoveDevices(const DeviceList& devices)
{
    std::lock_guard lock(lock_);
    for (const DeviceCommonInfo& device : devices) {
        if (auto it = store_.find(device.MAC); it != store_.end())
            store_.erase(it);
    }
}

void MorvexDeviceSpec::SetDeviceConfig(std::string_view mac, std::string_view text)
{
    if (mac.empty())
        return;
    // The copy is made before the lock is taken, so its allocation does not lengthen other
    // threads' wait.
    std::string kept(text);
    std::lock_guard lock(lock_);
    if (auto it = store_.find(mac); it != store_.end())
        it->second = std::move(kept);
}

bool MorvexDeviceSpec::GetDeviceConfig(std::string_view mac, KeyValueList& list) const
{
    std::optional<std::string> text;
    {
        std::lock_guard lock(lock_);
        auto it = store_.find(mac);
        if (it == store_.end())
            return false;
        // An entry opened but never set holds nullopt; it gives an empty list below and still
        // returns true.
        text = it->second;
    }
    // Parse outside the lock.
    if (text)
        list.Parse(*text, '\n');
    else
        list = KeyValueList();
    return true;
}

}  // namespace orvane
