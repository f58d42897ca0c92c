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

}  // namespace

std::size_t DeviceInfoDB::FindFrom(const DeviceCommonInfo& record, std::size_t from) const
{
    // The index hands out every stored record that can be the same device; the first
    // of them in insertion order that is wins, as a walk of the list would find it.
    std::size_t best = npos;
    m_index.ForEachCandidate(record, [&](std::size_t position) {
        if (position >= from && position < best && m_devices[position].Matches(record, true))
            best = position;
    });
    return best;
}

void DeviceInfoDB::RebuildIndex()
{
    m_index.Clear();
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        m_index.Insert(m_devices[i], i);
}

bool DeviceInfoDB::AddDevice(const DeviceCommonInfo& record)
{
    {
        // The test and the append under one lock: two threads adding the same
        // device store one copy and send one notification.
        std::lock_guard lock(Lock());
        if (FindFrom(record, 0) != npos)
            return false;
        m_devices.push_back(record);
        m_index.Insert(m_devices.back(), m_devices.size() - 1);
    }
    Notify(WM_DEVICES_ADDED, DeviceList{record});
    return true;
}

bool DeviceInfoDB::UpdateDevice(const DeviceCommonInfo& record)
{
    bool assigned = false;
    {
        std::lock_guard lock(Lock());
        // Several stored records can be the same device as `record` (say, one found
        // by address and one by hardware address); the first whose content differs
        // takes the new content.
        for (std::size_t i = FindFrom(record, 0); i != npos; i = FindFrom(record, i + 1)) {
            if (m_devices[i].Matches(record, false))
                continue;
            m_index.Replace(m_devices[i], record, i);
            m_devices[i] = record;
            assigned = true;
            break;
        }
    }
    if (!assigned)
        return false;
    Notify(WM_DEVICES_UPDATED, DeviceList{record});
    return true;
}

bool DeviceInfoDB::FindDevice(const DeviceCommonInfo& record, DeviceCommonInfo& found) const
{
    std::lock_guard lock(Lock());
    std::size_t i = FindFrom(record, 0);
    if (i == npos)
        return false;
    found = m_devices[i];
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
    list.assign(m_devices.begin(), m_devices.end());
}

void DeviceInfoDB::RetainDevices(const DeviceList& keep)
{
    DeviceList removed;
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
            return keepMacs.count(MacKey(stored.MAC)) > 0
                || std::any_of(keepWithoutMac.begin(), keepWithoutMac.end(),
                               [&](const DeviceCommonInfo* k) { return k->Matches(stored, true); });
        };

        std::deque<DeviceCommonInfo> kept;
        for (DeviceCommonInfo& stored : m_devices) {
            if (isKept(stored))
                kept.push_back(std::move(stored));
            else
                removed.push_back(std::move(stored));
        }
        m_devices = std::move(kept);
        RebuildIndex();
    }
    if (!removed.empty())
        Notify(WM_DEVICES_REMOVED, removed);
}

std::size_t DeviceInfoDB::DeviceCount() const
{
    std::lock_guard lock(Lock());
    return m_devices.size();
}

}  // namespace orvane
