#pragma once

// Secrets in the Windows Credential Manager, one generic credential per key, named
// "<service>/<key>" and kept for the user on this machine (CRED_PERSIST_LOCAL_MACHINE:
// not carried to other machines with a roaming profile). A secret never goes to a file
// of ours.
//
// When the Credential Manager refuses a write (a profile without one, a policy), that
// Write returns false, the secret is kept in memory all the same, and from then on
// every secret is kept in memory only: Persistent() turns false and Problem() says why.
//
// Threads: any thread; calls are serialised.

#include <mutex>
#include <optional>
#include <string>

#include "core/CredentialStore.h"

namespace orvane {

class CredentialManagerStore final : public ICredentialStore {
public:
    explicit CredentialManagerStore(std::string service = "Orvane");

    bool Persistent() const override;
    std::optional<std::string> Read(const std::string& key) override;
    bool Write(const std::string& key, const std::string& secret) override;
    bool Remove(const std::string& key) override;
    std::string Problem() const override;

private:
    std::string service_;
    mutable std::mutex lock_;
    bool available_ = true;
    std::string problem_;
    MemoryCredentialStore memory_;
};

}  // namespace orvane
