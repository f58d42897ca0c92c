/*
 * Makes the system store a KeychainCredentialStore with its default service name and timeout.
 */
#include "secrets/KeychainCredentialStore.h"
#include "secrets/SystemCredentialStore.h"

namespace orvane {

std::unique_ptr<ICredentialStore> MakeSystemCredentialStore()
{
    return std::make_unique<KeychainCredentialStore>();
}

}  // namespace orvane
