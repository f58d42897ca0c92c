#include "secrets/CredentialManagerStore.h"

#include <windows.h>
#include <wincred.h>

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A service name of the test's own, so that nothing of a real installation is touched.
std::string TestService()
{
    return "OrvaneTest-" + std::to_string(GetCurrentProcessId());
}

// Secrets outlive the store object (a second one reads them), keys and secrets keep
// every character, and a removed secret is gone for both.
TEST(CredentialManagerStore, KeepsSecretsAcrossStoreObjectsUntilRemoved)
{
    const std::string service = TestService();
    const std::string secret = "admin:p\xC3\xA4ss:w\xE2\x82\xAC rd\nsecond:line";
    {
        CredentialManagerStore store(service);
        EXPECT_TRUE(store.Persistent());
        EXPECT_FALSE(store.Read("site-logins").has_value());
        ASSERT_TRUE(store.Write("site-logins", secret)) << store.Problem();
        ASSERT_TRUE(store.Write("device-logins", "other"));
        EXPECT_TRUE(store.Persistent());
        EXPECT_EQ(store.Problem(), "");
    }
    CredentialManagerStore again(service);
    EXPECT_EQ(again.Read("site-logins"), secret);
    EXPECT_EQ(again.Read("device-logins"), "other");
    EXPECT_TRUE(again.Write("site-logins", "changed"));
    EXPECT_EQ(again.Read("site-logins"), "changed");
    EXPECT_TRUE(again.Remove("site-logins"));
    EXPECT_TRUE(again.Remove("site-logins"));  // nothing left is no failure
    EXPECT_FALSE(again.Read("site-logins").has_value());
    EXPECT_TRUE(again.Remove("device-logins"));
}

// A secret larger than one credential holds is refused: kept in memory, and from then
// on every secret is, with the reason given.
TEST(CredentialManagerStore, ASecretTooLargeKeepsEverySecretInMemoryFromThenOn)
{
    CredentialManagerStore store(TestService() + "-large");
    const std::string large(CRED_MAX_CREDENTIAL_BLOB_SIZE + 1, 'x');
    EXPECT_FALSE(store.Write("site-logins", large));
    EXPECT_FALSE(store.Persistent());
    EXPECT_NE(store.Problem(), "");
    EXPECT_EQ(store.Read("site-logins"), large);
    EXPECT_TRUE(store.Write("device-logins", "small"));
    EXPECT_EQ(store.Read("device-logins"), "small");
    CredentialManagerStore other(TestService() + "-large");
    EXPECT_FALSE(other.Read("device-logins").has_value());
}

}  // namespace
}  // namespace orvane
