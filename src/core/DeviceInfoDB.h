#pragma once

// The one shared list of found devices.
//
// Threads: every member may be called from any thread (finder pool workers,
// checker workers, the user-interface thread). One re-entrant lock, shared with
// the observer list, is held only while the list is walked or changed. Observers
// are told after it is released, on the thread that made the change, so an
// observer may call back into the database (to read it). Notifications reach the
// observers in the order the changes were stored, whichever threads made them, so
// an observer that applies them in turn ends with what the database holds. Results
// are copies.
//
// Writers that change part of a stored record (the finder, the checker, the
// commands) use MergeDevice: look-up, change and store are one step, so two writers
// never overwrite each other's fields with a stale copy.
//
// "Same device" is DeviceCommonInfo::Matches(other, true). Observers hear of a change
// that a user can see: Matches(other, false) false, or a new ActiveIPIndex (the
// working address, which commands and the web page use), MAC or Customer. CheckEpoch
// is the database's own.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/DeviceCommonInfo.h"
#include "core/DeviceIdentityIndex.h"
#include "core/ISubject.h"

namespace orvane {

// Notification codes, also the message numbers under which the views receive them.
inline constexpr int WM_DEVICES_ADDED = 2024;    // the one record added
inline constexpr int WM_DEVICES_UPDATED = 2025;  // the one record as now stored
inline constexpr int WM_DEVICES_REMOVED = 2026;  // every record removed, in database order

// What MergeDevice did.
enum class MergeOutcome {
    NotStored,  // the merge returned nothing, or what it returned was already stored
    Added,
    Updated,
};

// Whether a merge starts the device's check afresh (a new CheckEpoch).
enum class CheckRestart { No, Yes };

class DeviceInfoDB : public ISubject {
public:
    // Gets the stored record of the device (null when none is the same device) and
    // returns the record to store, or nothing to leave the database as it is. It runs
    // under the database's lock: it must be quick and must not block, call the
    // database or call anything that might.
    using Merge = std::function<std::optional<DeviceCommonInfo>(const DeviceCommonInfo* stored)>;

    // Stores a copy unless a stored record is the same device; true when stored.
    // Notifies WM_DEVICES_ADDED with the record.
    bool AddDevice(const DeviceCommonInfo& record);
    // Replaces the first stored record of the same device whose content
    // (Matches(record, false)) or working address (ActiveIPIndex) differs; true when
    // replaced. Never adds. Notifies WM_DEVICES_UPDATED with the record.
    bool UpdateDevice(const DeviceCommonInfo& record);
    // Looks up the device `lookup` names, lets `merge` make the record to store from
    // the stored one and stores it, as one step under the lock. A new device is
    // appended; when the record `merge` made for a new device names a stored one after
    // all (a hardware address learnt meanwhile), `merge` is asked again with that one.
    // Observers hear WM_DEVICES_ADDED or WM_DEVICES_UPDATED with the record as stored;
    // a stored record that stops being the same device as its earlier self (its
    // identity fields all changed) is told as removed and added, so no view keeps a row
    // it can no longer find. With CheckRestart::Yes the stored device gets a new
    // CheckEpoch, so checks begun before do not store their results.
    MergeOutcome MergeDevice(const DeviceCommonInfo& lookup, const Merge& merge,
                             CheckRestart restart = CheckRestart::No);
    // Copies the first stored record of the same device into `found`.
    bool FindDevice(const DeviceCommonInfo& record, DeviceCommonInfo& found) const;
    bool ContainsDevice(const DeviceCommonInfo& record) const;
    // Replaces `list` by copies of every stored record, in insertion order.
    void CopyAll(DeviceList& list) const;
    // Removes every stored record that is not the same device as some record of
    // `keep`. Notifies WM_DEVICES_REMOVED once with all removed records, if any.
    void RetainDevices(const DeviceList& keep);
    std::size_t DeviceCount() const;

private:
    struct Change {
        int code;
        DeviceList devices;
    };

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Position of the first stored record of the same device at or after `from`,
    // or npos. Caller holds the lock.
    std::size_t FindFrom(const DeviceCommonInfo& record, std::size_t from) const;
    void RebuildIndex();
    // Stores `record` at `position` (caller holds the lock) and says what observers
    // must hear; empty when nothing they see changed.
    std::vector<Change> StoreAt(std::size_t position, DeviceCommonInfo record);
    // Takes the next place in the notification order (caller holds the lock).
    std::uint64_t TakeTicket() { return nextTicket_++; }
    // Tells the observers `changes` once every change with an earlier ticket has been
    // told. Called without the lock.
    void Deliver(std::uint64_t ticket, const std::vector<Change>& changes);

    // Insertion order. A deque: growing it never moves the stored records.
    std::deque<DeviceCommonInfo> devices_;
    // Positions in devices_ by identity field, so a look-up compares only the stored
    // records that share a hardware or service address or an IP address with it.
    DeviceIdentityIndex<std::size_t> index_;
    std::uint64_t lastEpoch_ = 0;   // under the lock
    std::uint64_t nextTicket_ = 0;  // under the lock

    // The delivery order: the ticket whose turn it is, and tickets delivered out of
    // turn (by an observer that wrote to the database while being told).
    std::mutex turnLock_;
    std::condition_variable turnChanged_;
    std::uint64_t turn_ = 0;
    std::set<std::uint64_t> deliveredEarly_;
};

}  // namespace orvane
