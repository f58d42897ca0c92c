/*
 * Checks the device record: its defaults, MAC upper-casing, choosing the working address by index,
 * copying, and both modes of Matches. With true, Matches decides identity by trying MAC, endpoint
 * reference, service address, zero-conf, IP and wireless address in that order. With false it
 * compares the stored content, including login, status, reason and details, but not Customer, MAC
 * case or the working-address index. In that mode times may drift by under a minute.
 */
#include "core/DeviceCommonInfo.h"

#include <gtest/gtest.h>

#include "core/Settings.h"

namespace orvane {
namespace {

// Builds a record with only identity fields set, so each identity case differs only where it says.
// The MAC goes through SetMAC and is upper-cased.
DeviceCommonInfo Record(std::string mac, std::string uri, std::string ip, std::string wireless, std::string zeroConf)
{
    DeviceCommonInfo r;
    r.SetMAC(mac);
    r.ONVIFServiceURI = std::move(uri);
    r.Addresses[DeviceCommonInfo::IP] = std::move(ip);
    r.Addresses[DeviceCommonInfo::WirelessIP] = std::move(wireless);
    r.Addresses[DeviceCommonInfo::ZeroConfIP] = std::move(zeroConf);
    return r;
}

TEST(DeviceCommonInfo, NewRecordHasDefaults)
{
    DeviceCommonInfo r;
    // The login is its maker's to give (the finder gives found devices the default one).
    EXPECT_EQ(r.UserName, "");
    EXPECT_EQ(r.Password, "");
    EXPECT_EQ(r.CheckStatus, DeviceStatus::NotChecked);
    // Index 3 lies outside the IP, wireless and zero-conf slots, so a new record has no working
    // address and ActiveIP returns empty.
    EXPECT_EQ(r.ActiveIPIndex, 3);
    EXPECT_EQ(r.ActiveIP(), "");
    EXPECT_EQ(r.ServiceURIForActiveIP(), "");
    EXPECT_EQ(StatusText(r.CheckStatus), " Not Checked");
    EXPECT_EQ(StatusText(DeviceStatus::ConnectionFailed), " Connection Failed");
}

TEST(DeviceCommonInfo, SetMACStoresUpperCase)
{
    DeviceCommonInfo r;
    r.SetMAC("0a:1b:2c:3d:4e:5f");
    EXPECT_EQ(r.MAC, "0A:1B:2C:3D:4E:5F");
}

TEST(DeviceCommonInfo, ActiveIPFollowsIndex)
{
    DeviceCommonInfo r = Record("", "", "10.0.0.1", "10.0.1.1", "169.254.0.1");
    const char* expected[] = {"10.0.0.1", "10.0.1.1", "169.254.0.1", "", ""};
    // Indices 0 to 2 select IP, wireless and zero-conf in that order. 3, 4 and -1 all give an
    // empty string instead of reading out of range.
    for (int index = 0; index <= 4; ++index) {
        r.ActiveIPIndex = index;
        EXPECT_EQ(r.ActiveIP(), expected[index]) << index;
    }
    r.ActiveIPIndex = -1;
    EXPECT_EQ(r.ActiveIP(), "");
}

TEST(DeviceCommonInfo, CopyIsComplete)
{
    DeviceCommonInfo a = Record("aa", "http://x/", "1", "2", "3");
    a.ActiveIPIndex = 1;
    a.CheckStatus = DeviceStatus::NeedLogin;
    a.UserName = "u";
    a.Password = "p";
    a.Customer = "c";
    DeviceCommonInfo b;
    // Assigning into a default record must carry every field, including those Matches(false)
    // ignores, which are checked one by one below.
    b = a;
    EXPECT_TRUE(b.Matches(a, false));
    EXPECT_EQ(b.ActiveIPIndex, 1);
    EXPECT_EQ(b.Customer, "c");
    EXPECT_EQ(b.MAC, "AA");
}

struct IdentityCase {
    const char* name;
    DeviceCommonInfo a;
    DeviceCommonInfo b;
    bool same;
};

TEST(DeviceCommonInfo, IdentityRulesInOrder)
{
    // Each case also runs reversed, so the rule must be symmetric. The first field known on both
    // sides decides: MACs AA and BB differ even with the same IP, and without a MAC the service
    // address decides. If no field is known on both sides, or both records are empty, they are not
    // the same device.
    const IdentityCase cases[] = {
        {"different mac, same ip", Record("AA", "", "1.1.1.1", "", ""), Record("BB", "", "1.1.1.1", "", ""), false},
        {"same mac, different ip", Record("AA", "u1", "1", "", ""), Record("aa", "u2", "2", "", ""), true},
        {"one mac empty: service address decides", Record("AA", "u", "1", "", ""), Record("", "u", "2", "", ""), true},
        {"service address is case-sensitive", Record("", "http://A/", "1", "", ""),
         Record("", "http://a/", "1", "", ""), false},
        {"zero-conf before ip", Record("", "", "1", "", "169.254.1.1"), Record("", "", "2", "", "169.254.1.1"), true},
        {"zero-conf differs, ip same", Record("", "", "1", "", "169.254.1.1"), Record("", "", "1", "", "169.254.1.2"),
         false},
        {"ip decides before wireless", Record("", "", "1", "w1", ""), Record("", "", "1", "w2", ""), true},
        {"wireless last", Record("", "", "", "w", ""), Record("", "", "x", "w", ""), true},
        {"nothing known on both sides", Record("", "", "1", "", ""), Record("", "", "", "1", ""), false},
        {"two empty records", Record("", "", "", "", ""), Record("", "", "", "", ""), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Matches(c.b, true), c.same) << c.name;
        EXPECT_EQ(c.b.Matches(c.a, true), c.same) << c.name << " (reversed)";
    }

    // The endpoint reference comes after the MAC and before the service address: a
    // device that moved keeps its endpoint, and two hardware addresses still differ.
    DeviceCommonInfo moved = Record("", "http://10.0.0.1/onvif", "10.0.0.1", "", "");
    DeviceCommonInfo before = Record("AA", "http://10.0.0.9/onvif", "10.0.0.9", "", "");
    // With no MAC on one side, the shared endpoint reference decides before the differing service
    // addresses are looked at.
    moved.EndpointReference = before.EndpointReference = "urn:uuid:1";
    EXPECT_TRUE(moved.Matches(before, true));
    DeviceCommonInfo clone = moved;
    clone.SetMAC("BB");
    // With MACs on both sides, AA and BB differ before the endpoint is consulted.
    EXPECT_FALSE(clone.Matches(before, true));
    clone.EndpointReference = "urn:uuid:2";
    clone.MAC.clear();
    clone.ONVIFServiceURI = before.ONVIFServiceURI;
    // With differing endpoints the service address is never reached, even though it is now equal.
    EXPECT_FALSE(clone.Matches(before, true));

    // A MAC assigned directly (not through SetMAC) still compares without case.
    DeviceCommonInfo lower = Record("", "", "1", "", "");
    lower.MAC = "aa:bb";
    EXPECT_TRUE(lower.Matches(Record("AA:BB", "", "2", "", ""), true));
}

TEST(DeviceCommonInfo, FullContentIgnoresIdentityOnlyFields)
{
    DeviceCommonInfo a = Record("aa", "u", "1", "2", "3");
    DeviceCommonInfo b = a;
    b.MAC = "aA";
    b.Customer = "other";
    b.ActiveIPIndex = 2;
    EXPECT_TRUE(a.Matches(b, false));

    // Every field that takes part changes the result on its own.
    std::vector<void (*)(DeviceCommonInfo&)> changes = {
        [](DeviceCommonInfo& r) { r.MAC = "bb"; },
        [](DeviceCommonInfo& r) { r.ModelName = "m"; },
        [](DeviceCommonInfo& r) { r.HostName = "h"; },
        [](DeviceCommonInfo& r) { r.ModelType = "t"; },
        [](DeviceCommonInfo& r) { r.CameraType = "c"; },
        [](DeviceCommonInfo& r) { r.CustomerModelName = "c"; },
        [](DeviceCommonInfo& r) { r.FirmwareVersion = "f"; },
        [](DeviceCommonInfo& r) { r.ONVIFSupport = 1; },
        [](DeviceCommonInfo& r) { r.VideoPort = 1; },
        [](DeviceCommonInfo& r) { r.HTTPPort = 1; },
        [](DeviceCommonInfo& r) { r.HTTPSPort = 1; },
        [](DeviceCommonInfo& r) { r.HTTPSupport = 3; },
        [](DeviceCommonInfo& r) { r.ONVIFServiceURI = "v"; },
        [](DeviceCommonInfo& r) { r.UserName = "x"; },
        [](DeviceCommonInfo& r) { r.Password = "x"; },
        [](DeviceCommonInfo& r) { r.CheckStatus = DeviceStatus::Connected; },
        [](DeviceCommonInfo& r) { r.Addresses[0] = "x"; },
        [](DeviceCommonInfo& r) { r.Addresses[1] = "x"; },
        [](DeviceCommonInfo& r) { r.Addresses[2] = "x"; },
        [](DeviceCommonInfo& r) { r.Reason.Probe = "p"; },
        [](DeviceCommonInfo& r) { r.Reason.Outcome = "o"; },
        [](DeviceCommonInfo& r) { r.Reason.UserName = "u"; },
        [](DeviceCommonInfo& r) { r.Reason.AnsweredAt = 1000; },
        [](DeviceCommonInfo& r) { r.Details.SubnetMask = "m"; },
        [](DeviceCommonInfo& r) { r.Details.Gateway = "g"; },
        [](DeviceCommonInfo& r) { r.Details.DHCP = 1; },
        [](DeviceCommonInfo& r) { r.Details.SerialNumber = "s"; },
        [](DeviceCommonInfo& r) { r.Details.LastSeen = 1000; },
    };
    // Each lambda changes one field on a fresh copy of a, so a failure names the index of the
    // field that Matches(false) overlooked.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        DeviceCommonInfo c = a;
        changes[i](c);
        EXPECT_FALSE(a.Matches(c, false)) << "change " << i;
    }
}

TEST(DeviceCommonInfo, TimesCountOnlyWhenTheyMoveByAMinute)
{
    // A device answering every few seconds is not stored again for each answer.
    DeviceCommonInfo a = Record("aa", "u", "1", "2", "3");
    // Answer and last-seen times may differ by up to 59 seconds, in either direction, without
    // counting as a change. A difference of 60 in either field does count.
    a.Reason.AnsweredAt = 1'700'000'000;
    a.Details.LastSeen = 1'700'000'000;
    DeviceCommonInfo b = a;
    b.Reason.AnsweredAt += 59;
    b.Details.LastSeen += 59;
    EXPECT_TRUE(a.Matches(b, false));
    EXPECT_TRUE(b.Matches(a, false));
    b.Details.LastSeen = a.Details.LastSeen + 60;
    EXPECT_FALSE(a.Matches(b, false));
    b = a;
    // Moving back by 60 also counts, so the tolerance applies to the absolute difference.
    b.Reason.AnsweredAt -= 60;
    EXPECT_FALSE(a.Matches(b, false));
}

TEST(DeviceCommonInfo, IsKnownFamilyOnlyForExactTags)
{
    struct {
        const char* type;
        bool known;
    } cases[] = {
        {"TorModel", true}, {"VekModel", true},   {"VekModel2", true},  {"LunModel", true},  {"VekNModel", true},
        {"", false},        {"TorModelX", false}, {"VekModel3", false}, {"tormodel", false}, {"Tor", false},
    };
    // Only the five exact tags, with matching case, are known. Suffixes, prefixes, truncation and
    // lower case all fail.
    for (const auto& c : cases) {
        DeviceCommonInfo r;
        r.ModelType = c.type;
        EXPECT_EQ(r.IsKnownFamily(), c.known) << c.type;
    }
}

}  // namespace
}  // namespace orvane
