#include "core/CredentialStore.h"

namespace orvane {

std::optional<std::string> MemoryCredentialStore::Read(const std::string& key)
{
    std::lock_guard lock(m_lock);
    auto it = m_secrets.find(key);
    if (it == m_secrets.end())
        return std::nullopt;
    return it->second;
}

bool MemoryCredentialStore::Write(const std::string& key, const std::string& secret)
{
    std::lock_guard lock(m_lock);
    m_secrets.insert_or_assign(key, secret);
    return true;
}

bool MemoryCredentialStore::Remove(const std::string& key)
{
    std::lock_guard lock(m_lock);
    m_secrets.erase(key);
    return true;
}

}  // namespace orvane
