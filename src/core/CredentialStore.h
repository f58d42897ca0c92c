#pragma once

// Where Orvane keeps secrets (device passwords): the system's secret store when there
// is one, else memory for as long as the process runs. The desktop layer provides the
// system store (QtKeychain); the core and the tools use this interface only.
//
// Secrets are named by short keys ("site-logins", "device-logins") and hold UTF-8
// text; nothing else ever writes a password to a file or a log.
//
// Threads: each implementation says which threads may call it. MemoryCredentialStore
// may be called from any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orvane {

class ICredentialStore {
public:
    virtual ~ICredentialStore() = default;

    // True when secrets written now outlive the process.
    virtual bool Persistent() const = 0;
    // The secret under `key`; nothing when there is none (or it cannot be read).
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    // False when the secret could not be stored.
    virtual bool Write(const std::string& key, const std::string& secret) = 0;
    // True when no secret is left under `key`.
    virtual bool Remove(const std::string& key) = 0;
    // Why secrets are not kept beyond the process (the system store's own words); empty
    // while they are, or when there is nothing to say.
    virtual std::string Problem() const { return {}; }
};

// Secrets kept only while the process runs.
class MemoryCredentialStore final : public ICredentialStore {
public:
    bool Persistent() const override { return false; }
    std::optional<std::string> Read(const std::string& key) override;
    bool Write(const std::string& key, const std::string& secret) override;
    bool Remove(const std::string& key) override;

private:
    std::mutex lock_;
    std::map<std::string, std::string> secrets_;
};

}  // namespace orvane
