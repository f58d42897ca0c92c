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

void InsertSorted(std::vector<std::size_t>& positions, std::size_t position)
{
    positions.insert(std::lower_bound(positions.begin(), positions.end(), position), position);
}

void EraseSorted(std::vector<std::size_t>& positions, std::size_t position)
{
    auto it = std::lower_bound(positions.begin(), positions.end(), position);
    if (it != positions.end() && *it == position)
        positions.erase(it);
}

}  // namespace

std::size_t DeviceInfoDB::FindFrom(const DeviceCommonInfo& record, std::size_t from) const
{
    if (record.MAC.empty()) {
        // Without an address any stored record may match through the later rules.
        for (std::size_t i = from; i < m_devices.size(); ++i) {
            if (m_devices[i].Matches(record, true))
                return i;
        }
        return npos;
    }

    // Equal hardware address: same device by the first rule, no test needed.
    std::size_t best = npos;
    if (auto it = m_byMac.find(MacKey(record.MAC)); it != m_byMac.end()) {
        auto pos = std::lower_bound(it->second.begin(), it->second.end(), from);
        if (pos != it->second.end())
            best = *pos;
    }
    // Stored records without an address are compared by the later rules.
    for (auto pos = std::lower_bound(m_withoutMac.begin(), m_withoutMac.end(), from);
         pos != m_withoutMac.end() && *pos < best; ++pos) {
        if (m_devices[*pos].Matches(record, true))
            return *pos;
    }
    return best;
}

void DeviceInfoDB::IndexAppend(std::size_t position)
{
    const std::string& mac = m_devices[position].MAC;
    if (mac.empty())
        InsertSorted(m_withoutMac, position);
    else
        InsertSorted(m_byMac[MacKey(mac)], position);
}

void DeviceInfoDB::IndexRemove(std::size_t position)
{
    const std::string& mac = m_devices[position].MAC;
    if (mac.empty()) {
        EraseSorted(m_withoutMac, position);
        return;
    }
    auto it = m_byMac.find(MacKey(mac));
    if (it == m_byMac.end())
        return;
    EraseSorted(it->second, position);
    if (it->second.empty())
        m_byMac.erase(it);
}

void DeviceInfoDB::RebuildIndex()
{
    m_byMac.clear();
    m_withoutMac.clear();
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        IndexAppend(i);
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
        IndexAppend(m_devices.size() - 1);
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
            IndexRemove(i);
            m_devices[i] = record;
            IndexAppend(i);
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
    list = m_devices;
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

        DeviceList kept;
        for (DeviceCommonInfo& stored : m_devices) {
            bool wanted = isKept(stored);
            (wanted ? kept : removed).push_back(std::move(stored));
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
