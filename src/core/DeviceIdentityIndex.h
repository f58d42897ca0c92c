#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane {

// Finds the held items that may be the same device as a record without walking
// all of them. The identity test decides by the first of MAC, endpoint reference,
// service address, link-local, wired and wireless address that both records have, so two records
// can only match when they share a non-empty value of one of these fields: the
// index keeps one bucket per value and hands out the candidates; callers confirm
// each with Matches(record, true).
//
// When the asked record has a MAC, items that have one too are decided by the MAC
// alone; their other fields are indexed apart so that many devices sharing a
// factory address (all at 192.168.1.100, say) do not all turn up as candidates.
//
// Erase must be given the record the item was inserted with: callers that refresh
// an item's record erase it with the old one and insert it with the new one.
// Not thread-safe: the database uses it under its lock, each view keeps its own.
template <typename Handle>
class DeviceIdentityIndex {
public:
    void Insert(const DeviceCommonInfo& record, Handle handle)
    {
        ForEachKey(record, [&](Bucket& bucket) { bucket.push_back(handle); });
        ++size_;
    }

    void Erase(const DeviceCommonInfo& record, Handle handle)
    {
        ForEachKeyLookup(record, [&](auto& map, const std::string& key) {
            auto it = map.find(key);
            if (it == map.end())
                return;
            Bucket& bucket = it->second;
            auto pos = std::find(bucket.begin(), bucket.end(), handle);
            if (pos == bucket.end())
                return;
            *pos = bucket.back();
            bucket.pop_back();
            if (bucket.empty())
                map.erase(it);
        });
        if (size_ > 0)
            --size_;
    }

    // Re-files an item whose record changes from `before` to `after`; nothing to do
    // when the change leaves every indexed field as it was (a new status, say).
    void Replace(const DeviceCommonInfo& before, const DeviceCommonInfo& after, Handle handle)
    {
        if (SameKeys(before, after))
            return;
        Erase(before, handle);
        Insert(after, handle);
    }

    static bool SameKeys(const DeviceCommonInfo& a, const DeviceCommonInfo& b)
    {
        if (a.MAC != b.MAC)
            return false;
        for (std::size_t field = 0; field < kFields; ++field) {
            if (FieldValue(a, field) != FieldValue(b, field))
                return false;
        }
        return true;
    }

    void Clear()
    {
        mac_.clear();
        for (auto& map : withMac_)
            map.clear();
        for (auto& map : withoutMac_)
            map.clear();
        size_ = 0;
    }

    std::size_t size() const { return size_; }

    // Calls visit(handle) for every item that may be the same device as `record`;
    // an item can be visited more than once.
    template <typename Visit>
    void ForEachCandidate(const DeviceCommonInfo& record, Visit&& visit) const
    {
        const bool hasMac = !record.MAC.empty();
        if (hasMac)
            VisitBucket(mac_, UpperMac(record.MAC), visit);
        for (std::size_t f = 0; f < kFields; ++f) {
            const std::string& value = FieldValue(record, f);
            if (value.empty())
                continue;
            VisitBucket(withoutMac_[f], value, visit);
            if (!hasMac)
                VisitBucket(withMac_[f], value, visit);
        }
    }

    // The handles of every held item that is the same device as `record`, each
    // once, in no particular order.
    // recordOf(handle) gives the record an item holds now.
    template <typename RecordOf>
    std::vector<Handle> Matching(const DeviceCommonInfo& record, RecordOf&& recordOf) const
    {
        std::vector<Handle> found;
        ForEachCandidate(record, [&](Handle handle) {
            if (std::find(found.begin(), found.end(), handle) != found.end())
                return;
            if (recordOf(handle).Matches(record, true))
                found.push_back(handle);
        });
        return found;
    }

private:
    using Bucket = std::vector<Handle>;
    using Map = std::unordered_map<std::string, Bucket>;
    static constexpr std::size_t kFields = 5;  // endpoint, service address, link-local, wired, wireless

    static const std::string& FieldValue(const DeviceCommonInfo& record, std::size_t field)
    {
        switch (field) {
        case 0: return record.EndpointReference;
        case 1: return record.ONVIFServiceURI;
        case 2: return record.Addresses[DeviceCommonInfo::ZeroConfIP];
        case 3: return record.Addresses[DeviceCommonInfo::IP];
        default: return record.Addresses[DeviceCommonInfo::WirelessIP];
        }
    }

    static std::string UpperMac(const std::string& mac)
    {
        std::string upper = mac;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return upper;
    }

    template <typename Visit>
    static void VisitBucket(const Map& map, const std::string& key, Visit& visit)
    {
        auto it = map.find(key);
        if (it == map.end())
            return;
        for (const Handle& handle : it->second)
            visit(handle);
    }

    template <typename F>
    void ForEachKey(const DeviceCommonInfo& record, F&& f)
    {
        ForEachKeyLookup(record, [&](Map& map, const std::string& key) { f(map[key]); });
    }

    template <typename F>
    void ForEachKeyLookup(const DeviceCommonInfo& record, F&& f)
    {
        const bool hasMac = !record.MAC.empty();
        if (hasMac)
            f(mac_, UpperMac(record.MAC));
        auto& maps = hasMac ? withMac_ : withoutMac_;
        for (std::size_t field = 0; field < kFields; ++field) {
            const std::string& value = FieldValue(record, field);
            if (!value.empty())
                f(maps[field], value);
        }
    }

    Map mac_;
    std::array<Map, kFields> withMac_;
    std::array<Map, kFields> withoutMac_;
    std::size_t size_ = 0;
};

}  // namespace orvane
