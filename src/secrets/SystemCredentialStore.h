#pragma once

// The system's secret store of this platform, behind the core's ICredentialStore: the
// Credential Manager on Windows, the Secret Service (through QtKeychain) elsewhere.
// Each keeps secrets in memory while the system's store cannot be used, and says so
// through Persistent() and Problem().
//
// Threads: as the store made says (the user-interface thread for QtKeychain's).

#include <memory>

#include "core/CredentialStore.h"

namespace orvane {

std::unique_ptr<ICredentialStore> MakeSystemCredentialStore();

}  // namespace orvane
