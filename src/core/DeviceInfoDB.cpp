#include "core/DeviceInfoDB.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace orvane {

namespace {

std::string MacKey(const std::string& mac)
{
    std::string key = mac;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

// Would a holder of `before` see anything new in `after`?
bool VisiblyDifferent(const DeviceCommonInfo& before, const DeviceCommonInfo& after)
{
    return !before.Matches(after, false) || before.ActiveIPIndex != after.ActiveIPIndex || before.MAC != after.MAC ||
           before.Customer != after.Customer;
}

// The devices whose notification is being delivered on this thread, so a write made
// by an observer while it is told is delivered at once instead of waiting for a turn
// that cannot come before it returns.
thread_local std::vector<const DeviceInfoDB*> t_delivering;

}  // namespace

std::size_t DeviceInfoDB::FindFrom(const DeviceCommonInfo& record, std::size_t from) const
{
    // The index hands out every stored record that can be the same device; the first
    // of them in insertion order that is wins, as a walk of the list would find it.
    std::size_t best = npos;
    index_.ForEachCandidate(record, [&](std::size_t position) {
        if (position >= from && position < best && devices_[position].Matches(record, true))
            best = position;
    });
    return best;
}

void DeviceInfoDB::RebuildIndex()
{
    index_.Clear();
    for (std::size_t i = 0; i < devices_.size(); ++i)
        index_.Insert(devices_[i], i);
}

std::vector<DeviceInfoDB::Change> DeviceInfoDB::StoreAt(std::size_t position, DeviceCommonInfo record)
{
    DeviceCommonInfo& stored = devices_[position];
    std::vector<Change> changes;
    if (!stored.Matches(record, true)) {
        // Views find their rows by identity: one that could not find this device any
        // more is told to drop the old and show the new.
        changes.push_back(Change{WM_DEVICES_REMOVED, DeviceList{stored}});
        changes.push_back(Change{WM_DEVICES_ADDED, DeviceList{record}});
    } else if (VisiblyDifferent(stored, record)) {
        changes.push_back(Change{WM_DEVICES_UPDATED, DeviceList{record}});
    }
    index_.Replace(stored, record, position);
    stored = std::move(record);
    return changes;
}

void DeviceInfoDB::Deliver(std::uint64_t ticket, const std::vector<Change>& changes)
{
    const bool nested = std::find(t_delivering.begin(), t_delivering.end(), this) != t_delivering.end();
    if (!nested) {
        std::unique_lock turn(turnLock_);
        turnChanged_.wait(turn, [&] { return turn_ == ticket; });
    }
    t_delivering.push_back(this);
    struct Done {
        DeviceInfoDB& db;
        std::uint64_t ticket;
        bool nested;
        ~Done()
        {
            t_delivering.pop_back();
            {
                std::lock_guard turn(db.turnLock_);
                if (nested) {
                    db.deliveredEarly_.insert(ticket);
                } else {
                    ++db.turn_;
                }
                while (db.deliveredEarly_.erase(db.turn_) > 0)
                    ++db.turn_;
            }
            db.turnChanged_.notify_all();
        }
    } done{*this, ticket, nested};
    for (const Change& change : changes)
        Notify(change.code, change.devices);
}

bool DeviceInfoDB::AddDevice(const DeviceCommonInfo& record)
{
    DeviceCommonInfo added = record;
    std::uint64_t ticket = 0;
    {
        // The test and the append under one lock: two threads adding the same
        // device store one copy and send one notification.
        std::lock_guard lock(Lock());
        if (FindFrom(record, 0) != npos)
            return false;
        added.CheckEpoch = ++lastEpoch_;
        devices_.push_back(added);
        index_.Insert(devices_.back(), devices_.size() - 1);
        ticket = TakeTicket();
    }
    Deliver(ticket, {Change{WM_DEVICES_ADDED, DeviceList{added}}});
    return true;
}

bool DeviceInfoDB::UpdateDevice(const DeviceCommonInfo& record)
{
    std::vector<Change> changes;
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(Lock());
        // Several stored records can be the same device as `record` (say, one found
        // by address and one by hardware address); the first whose content or working
        // address differs takes the new content. Its check epoch is the database's,
        // not the caller's.
        for (std::size_t i = FindFrom(record, 0); i != npos; i = FindFrom(record, i + 1)) {
            if (devices_[i].Matches(record, false) && devices_[i].ActiveIPIndex == record.ActiveIPIndex)
                continue;
            DeviceCommonInfo updated = record;
            updated.CheckEpoch = devices_[i].CheckEpoch;
            changes = StoreAt(i, std::move(updated));
            ticket = TakeTicket();
            break;
        }
        if (changes.empty())
            return false;
    }
    Deliver(ticket, changes);
    return true;
}

MergeOutcome DeviceInfoDB::MergeDevice(const DeviceCommonInfo& lookup, const Merge& merge, CheckRestart restart)
{
    std::vector<Change> changes;
    std::uint64_t ticket = 0;
    MergeOutcome outcome = MergeOutcome::NotStored;
    {
        std::lock_guard lock(Lock());
        std::size_t position = FindFrom(lookup, 0);
        std::optional<DeviceCommonInfo> record = merge(position == npos ? nullptr : &devices_[position]);
        if (record && position == npos) {
            // Made for a new device, but it names a stored one: merge into that.
            position = FindFrom(*record, 0);
            if (position != npos)
                record = merge(&devices_[position]);
        }
        if (!record)
            return MergeOutcome::NotStored;

        if (position == npos) {
            record->CheckEpoch = ++lastEpoch_;
            devices_.push_back(*record);
            index_.Insert(devices_.back(), devices_.size() - 1);
            changes.push_back(Change{WM_DEVICES_ADDED, DeviceList{std::move(*record)}});
            outcome = MergeOutcome::Added;
        } else {
            const DeviceCommonInfo& stored = devices_[position];
            record->CheckEpoch = restart == CheckRestart::Yes ? ++lastEpoch_ : stored.CheckEpoch;
            if (!VisiblyDifferent(stored, *record) && stored.CheckEpoch == record->CheckEpoch)
                return MergeOutcome::NotStored;
            changes = StoreAt(position, std::move(*record));
            outcome = MergeOutcome::Updated;
        }
        if (changes.empty())
            return outcome;  // only the epoch moved on: nothing anyone sees
        ticket = TakeTicket();
    }
    Deliver(ticket, changes);
    return outcome;
}

bool DeviceInfoDB::FindDevice(const DeviceCommonInfo& record, DeviceCommonInfo& found) const
{
    std::lock_guard lock(Lock());
    std::size_t i = FindFrom(record, 0);
    if (i == npos)
        return false;
    found = devices_[i];
    return true;
}

bool DeviceInfoDB::ContainsDevice(const DeviceCommonInfo& record) const
{
    std::lock_guard lock(Lock());
    return FindFrom(record, 0) != npos;
}

void DeviceInfoDB::CopyAll(DeviceList& list) const
{
    std::lock_guard lock(Lock());
    list.assign(devices_.begin(), devices_.end());
}

void DeviceInfoDB::RetainDevices(const DeviceList& keep)
{
    DeviceList removed;
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(Lock());
        // As in FindFrom: an equal hardware address settles it, and only `keep`
        // entries without one need the full identity test against an addressed record.
        std::unordered_set<std::string> keepMacs;
        std::vector<const DeviceCommonInfo*> keepWithoutMac;
        for (const DeviceCommonInfo& k : keep) {
            if (k.MAC.empty())
                keepWithoutMac.push_back(&k);
            else
                keepMacs.insert(MacKey(k.MAC));
        }
        auto isKept = [&](const DeviceCommonInfo& stored) {
            if (stored.MAC.empty()) {
                return std::any_of(keep.begin(), keep.end(),
                                   [&](const DeviceCommonInfo& k) { return k.Matches(stored, true); });
            }
            return keepMacs.count(MacKey(stored.MAC)) > 0 ||
                   std::any_of(keepWithoutMac.begin(), keepWithoutMac.end(),
                               [&](const DeviceCommonInfo* k) { return k->Matches(stored, true); });
        };

        std::deque<DeviceCommonInfo> kept;
        for (DeviceCommonInfo& stored : devices_) {
            if (isKept(stored))
                kept.push_back(std::move(stored));
            else
                removed.push_back(std::move(stored));
        }
        devices_ = std::move(kept);
        RebuildIndex();
        if (removed.empty())
            return;
        ticket = TakeTicket();
    }
    Deliver(ticket, {Change{WM_DEVICES_REMOVED, std::move(removed)}});
}

std::size_t DeviceInfoDB::DeviceCount() const
{
    std::lock_guard lock(Lock());
    return devices_.size();
}

}  // namespace orvane
