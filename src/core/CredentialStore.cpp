/*
 * Keeps secrets in a map behind one mutex, so each read, write and removal is atomic.
 */
#include "core/CredentialStore.h"

namespace orvane {

std::optional<std::string> MemoryCredentialStore::Read(const std::string& key)
{
    std::lock_guard lock(lock_);
    auto it = secrets_.find(key);
    if (it == secrets_.end())
        return std::nullopt;
    return it->second;
}

bool MemoryCredentialStore::Write(const std::string& key, const std::string& secret)
{
    std::lock_guard lock(lock_);
    secrets_.insert_or_assign(key, secret);
    return true;
}

bool MemoryCredentialStore::Remove(const std::string& key)
{
    std::lock_guard lock(lock_);
    // Removing an absent key still succeeds, since no secret is left under it.
    secrets_.erase(key);
    return true;
}

}  // namespace orvane
