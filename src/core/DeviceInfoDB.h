#pragma once

// The one shared list of found devices.
//
// Threads: every member may be called from any thread (finder pool workers,
// checker workers, the user-interface thread). One re-entrant lock, shared with
// the observer list, is held only while the list is walked or changed. Observers
// are told after it is released, on the thread that made the change, so an
// observer may call back into the database. Results are copies.
//
// "Same device" is DeviceCommonInfo::Matches(other, true); "content differs" is
// Matches(other, false) being false.

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "core/DeviceCommonInfo.h"
#include "core/DeviceIdentityIndex.h"
#include "core/ISubject.h"

namespace orvane {

// Notification codes, also the message numbers under which the views receive them.
inline constexpr int WM_DEVICES_ADDED = 2024;    // the one record added
inline constexpr int WM_DEVICES_UPDATED = 2025;  // the one record as now stored
inline constexpr int WM_DEVICES_REMOVED = 2026;  // every record removed, in database order

class DeviceInfoDB : public ISubject {
public:
    // Stores a copy unless a stored record is the same device; true when stored.
    // Notifies WM_DEVICES_ADDED with the record.
    bool AddDevice(const DeviceCommonInfo& record);
    // Replaces the first stored record of the same device whose content differs;
    // true when replaced. Never adds. Notifies WM_DEVICES_UPDATED with the record.
    bool UpdateDevice(const DeviceCommonInfo& record);
    // Copies the first stored record of the same device into `found`.
    bool FindDevice(const DeviceCommonInfo& record, DeviceCommonInfo& found) const;
    bool ContainsDevice(const DeviceCommonInfo& record) const;
    // Replaces `list` by copies of every stored record, in insertion order.
    void CopyAll(DeviceList& list) const;
    // Removes every stored record that is not the same device as some record of
    // `keep`. Notifies WM_DEVICES_REMOVED once with all removed records, if any.
    void RetainDevices(const DeviceList& keep);
    std::size_t DeviceCount() const;

    // Bumped by the frame at each search start; the finder drops parsed replies
    // whose stamp is older.
    std::atomic<std::int32_t> SearchGeneration{0};

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Position of the first stored record of the same device at or after `from`,
    // or npos. Caller holds the lock.
    std::size_t FindFrom(const DeviceCommonInfo& record, std::size_t from) const;
    void RebuildIndex();

    // Insertion order. A deque: growing it never moves the stored records.
    std::deque<DeviceCommonInfo> m_devices;
    // Positions in m_devices by identity field, so a look-up compares only the stored
    // records that share a hardware or service address or an IP address with it.
    DeviceIdentityIndex<std::size_t> m_index;
};

}  // namespace orvane
