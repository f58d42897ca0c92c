/*
 * Makes the system store a CredentialManagerStore filed under the default service name.
 */
#include "secrets/CredentialManagerStore.h"
#include "secrets/SystemCredentialStore.h"

namespace orvane {

std::unique_ptr<ICredentialStore> MakeSystemCredentialStore()
{
    return std::make_unique<CredentialManagerStore>();
}

}  // namespace orvane
