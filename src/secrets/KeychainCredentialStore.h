#pragma once

// The system's secret store through QtKeychain: the Secret Service (GNOME Keyring,
// KWallet) on Linux, the Keychain on macOS, the Credential Manager on Windows. No
// insecure fallback is allowed: a secret never goes to a file of ours.
//
// When the store does not answer at construction (no session bus, no service
// running), the secrets are kept in memory for as long as the process runs, and
// Persistent() says so; writes then succeed (in memory, as promised). When it refuses
// a write later (a locked keyring, a missing collection), that Write returns false,
// the secret is kept in memory all the same, and from then on every secret is kept
// in memory only: Persistent() turns false and Problem() says why.
//
// Threads: user-interface thread only (each call waits for the store in a local
// event loop, a few milliseconds normally; a store asking the user to unlock it
// waits for the user).

#include <chrono>
#include <optional>
#include <string>

#include <QString>

#include "core/CredentialStore.h"

namespace orvane {

class KeychainCredentialStore final : public ICredentialStore {
public:
    // service: the name the secrets are filed under.
    explicit KeychainCredentialStore(QString service = QStringLiteral("Orvane"),
                                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

    bool Persistent() const override { return available_; }
    std::optional<std::string> Read(const std::string& key) override;
    bool Write(const std::string& key, const std::string& secret) override;
    bool Remove(const std::string& key) override;

    // Why the system store is not used; empty while it is.
    std::string Problem() const override { return problem_.toStdString(); }

private:
    QString service_;
    std::chrono::milliseconds timeout_;
    bool available_ = false;
    QString problem_;
    MemoryCredentialStore memory_;
};

// True when a session bus is named in the environment (Linux and BSD; elsewhere
// always true). Without one the Secret Service cannot be reached, and trying would
// only start helpers or wait.
bool SessionBusNamed();

}  // namespace orvane
