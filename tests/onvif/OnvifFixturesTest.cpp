// Every real device message in the shared ONVIF fixtures must parse to the values it
// carries. The fixtures stay outside the repository; ORVANE_ONVIF_FIXTURES overrides
// where they are looked for.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "onvif/OnvifParsers.h"
#include "onvif/SoapMessage.h"
#include "onvif/OnvifCrypto.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The environment variable takes precedence; otherwise the path is built from ORVANE_SOURCE_DIR, a
// value defined at build time.
fs::path FixtureDir()
{
    if (const char* dir = std::getenv("ORVANE_ONVIF_FIXTURES"))
        return dir;
    return fs::path(ORVANE_SOURCE_DIR) / ".." / "shared" / "fixtures" / "onvif";
}

// Reads the whole file in binary mode so its bytes reach the parsers unchanged; a file that cannot
// be opened yields no text, and the parse assertion for that row then fails.
std::string ReadFixture(const std::string& relative)
{
    std::ifstream in(FixtureDir() / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps only .xml files and names them "folder/file", the same form the tables use. The std::set
// sorts and de-duplicates, so comparison with a table ignores order.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(FixtureDir() / folder)) {
        if (entry.path().extension() == ".xml")
            names.insert(folder + "/" + entry.path().filename().string());
    }
    return names;
}

// Each table must name every file of its folder, so a fixture added later is not
// silently left untested.
template <class Row>
void ExpectTableCoversFolder(const std::vector<Row>& table, const std::string& folder)
{
    // Skips the test and returns before FilesIn would iterate a folder that is not there.
    if (!fs::exists(FixtureDir() / folder))
        GTEST_SKIP() << "fixtures not found at " << FixtureDir();
    std::set<std::string> named;
    for (const Row& row : table)
        named.insert(row.file);
    // A file missing from the table and a table row with no file both show up as a difference
    // between the two sets.
    EXPECT_EQ(named, FilesIn(folder));
}

// Checks only the fixture root, so tests that use it assume each subfolder they read exists.
#define SKIP_WITHOUT_FIXTURES()                                                                                        \
    if (!fs::exists(FixtureDir()))                                                                                     \
    GTEST_SKIP() << "fixtures not found at " << FixtureDir()

// Absent addresses are written as empty strings, and their prefix fields are then 0 and not
// compared.
struct InterfaceRow {
    std::string file;
    std::string token, hwAddress;
    int mtu;
    bool dhcp;
    std::string manual, fromDhcp, linkLocal;  // empty: not given
    int manualPrefix, dhcpPrefix;
};

const std::vector<InterfaceRow> kInterfaces = {
    {"getnetworkinterfaces/getnetworkinterfaces-axis-p3818-pve-11.9.60.xml", "eth0", "B8:A4:4F:A0:4F:26", 1500, true,
     "192.168.0.90", "192.168.2.82", "", 24, 24},
    {"getnetworkinterfaces/getnetworkinterfaces-axis-q6045-e.xml", "eth0", "00:40:8C:FA:B7:54", 1500, true,
     "10.10.1.20", "192.168.0.19", "169.254.138.132", 16, 24},
    {"getnetworkinterfaces/getnetworkinterfaces-bosch-autodome-5000i-7.80.xml", "1", "00-07-5f-e0-a6-04", 1514, true,
     "", "192.168.2.57", "192.168.2.57", 0, 24},
    {"getnetworkinterfaces/getnetworkinterfaces-bosch-flexidome-8000i-7.70.xml", "1", "00-07-5f-ca-f8-fa", 1514, true,
     "", "192.168.2.200", "192.168.2.200", 0, 24},
    {"getnetworkinterfaces/getnetworkinterfaces-hikvision-agsh.xml", "eth0", "28:57:be:65:7d:d5", 1500, false,
     "192.168.68.111", "", "", 24, 0},
    {"getnetworkinterfaces/getnetworkinterfaces-hikvision-ds-2df7276-ael.xml", "eth0", "44:19:b6:3e:ba:a1", 1500, true,
     "", "10.10.1.60", "", 0, 16},
    {"getnetworkinterfaces/getnetworkinterfaces-reolink-trackmix-wifi-3.0.0.xml", "eth0", "ec:71:db:e8:38:cc", 0, true,
     "", "192.168.2.236", "", 0, 24},
    {"getnetworkinterfaces/getnetworkinterfaces-trendnet-tv-ip320pi.xml", "eth0", "3c:8c:f8:a1:32:dc", 1500, true, "",
     "10.10.1.67", "", 0, 16},
};

TEST(OnvifFixtures, NetworkInterfacesTableNamesEveryFile)
{
    ExpectTableCoversFolder(kInterfaces, "getnetworkinterfaces");
}

// Each fixture must hold exactly one enabled interface with Info and IPv4. Every address it
// carries must lead FindByIPv4 back to that interface, and an address in none of them must give
// nullptr.
TEST(OnvifFixtures, NetworkInterfacesParse)
{
    SKIP_WITHOUT_FIXTURES();
    for (const InterfaceRow& row : kInterfaces) {
        SCOPED_TRACE(row.file);
        OnvifNetworkInterfacesResponse r;
        ASSERT_EQ(ParseNetworkInterfacesReply(ReadFixture(row.file), r).Kind, SoapReplyKind::Response);
        ASSERT_EQ(r.NetworkInterfaces.size(), 1u);
        const OnvifNetworkInterface& nic = r.NetworkInterfaces[0];
        EXPECT_EQ(nic.token, row.token);
        EXPECT_TRUE(nic.Enabled);
        ASSERT_TRUE(nic.Info);
        EXPECT_EQ(nic.Info->HwAddress, row.hwAddress);
        EXPECT_EQ(nic.Info->MTU, row.mtu);
        ASSERT_TRUE(nic.IPv4);
        EXPECT_TRUE(nic.IPv4->Enabled);
        EXPECT_EQ(nic.IPv4->DHCP, row.dhcp);
        if (row.manual.empty()) {
            EXPECT_TRUE(nic.IPv4->Manual.empty());
        } else {
            ASSERT_EQ(nic.IPv4->Manual.size(), 1u);
            EXPECT_EQ(nic.IPv4->Manual[0].Address, row.manual);
            EXPECT_EQ(nic.IPv4->Manual[0].PrefixLength, row.manualPrefix);
            EXPECT_EQ(r.FindByIPv4(row.manual), &nic);
        }
        // A missing FromDHCP or LinkLocal entry is compared as an empty string, matching the empty
        // table cells.
        EXPECT_EQ(nic.IPv4->FromDHCP ? nic.IPv4->FromDHCP->Address : "", row.fromDhcp);
        EXPECT_EQ(nic.IPv4->LinkLocal ? nic.IPv4->LinkLocal->Address : "", row.linkLocal);
        // The DHCP prefix is checked only when a DHCP address is expected; link-local prefixes are
        // never compared.
        if (!row.fromDhcp.empty()) {
            EXPECT_EQ(nic.IPv4->FromDHCP->PrefixLength, row.dhcpPrefix);
            EXPECT_EQ(r.FindByIPv4(row.fromDhcp), &nic);
        }
        EXPECT_EQ(r.FindByIPv4("203.0.113.1"), nullptr);
    }
}

// Holds the whole expected response, and each of its five string fields is compared on its own.
struct InformationRow {
    std::string file;
    OnvifDeviceInformationResponse expected;
};

const std::vector<InformationRow> kInformation = {
    {"getdeviceinformation/getdeviceinformation-axis-p3818-pve-11.9.60.xml",
     {"AXIS", "P3818-PVE", "11.9.60", "B8A44FA04F26", "7DB"}},
    {"getdeviceinformation/getdeviceinformation-axis-q3819-pve-11.11.181.xml",
     {"AXIS", "Q3819-PVE", "11.11.181", "B8A44F9DC7ED", "98C"}},
    {"getdeviceinformation/getdeviceinformation-axis-q6045-e.xml",
     {"AXIS", "AXIS Q6045-E", "5.55.1.2", "00408CFAB754", "1C9.2"}},
    {"getdeviceinformation/getdeviceinformation-bosch-flexidome-8000i-7.70.xml",
     {"Bosch", "FLEXIDOME IP starlight 8000i", "7.70.0126", "044518807925140011", "F0009F43"}},
    {"getdeviceinformation/getdeviceinformation-bosch-flexidome-indoor-5100i-8.71.xml",
     {"Bosch", "FLEXIDOME indoor 5100i IR", "8.71.0066", "404754734001050102", "F000B543"}},
    {"getdeviceinformation/getdeviceinformation-bosch-flexidome-panoramic-5100i-9.00.xml",
     {"Bosch", "FLEXIDOME panoramic 5100i", "9.00.0210", "404705923918060213", "F000B543"}},
    {"getdeviceinformation/getdeviceinformation-dlink-dcs-6511.xml",
     {"D-Link Corporation", "DCS-6511", "1.16.00", "F07D68099FCA", "F07D68099FCA"}},
    {"getdeviceinformation/getdeviceinformation-hikvision-ds-2df7276-ael.xml",
     {"HIKVISION", "DS-2DF7276-AEL", "V5.1.6 build 140401", "DS-2DF7276-AEL20140613CCWR468714298B", "88"}},
    {"getdeviceinformation/getdeviceinformation-oem-enp1a14-ir-25x.xml",
     {"ONVIF", "ENP1A14-IR/25X", "V5.5.3 build 180822", "ENP1A14-IR/25X20190430AAWRD14878498W", "88"}},
    {"getdeviceinformation/getdeviceinformation-oem-ipg-8150pss.xml",
     {"ONVIF_IPNC", "IPG-8150PSS", "1.3.0-20210203CN-PT", "I207215E7840DFDA9877E8B",
      "8FE1887A-72EE-403f-9385-5a58aed534cf"}},
    {"getdeviceinformation/getdeviceinformation-pelco-d6230l.xml",
     {"Pelco", "D6230L", "2.9.0.4.9340-A0.0", "J250117", "00:04:7d:0e:b8:5c"}},
    {"getdeviceinformation/getdeviceinformation-reolink-e1-zoom-3.1.0.xml",
     {"REOLINK", "E1 Zoom", "v3.1.0.2649_23083101", "192168261", "IPC"}},
    {"getdeviceinformation/getdeviceinformation-sunba-405-xm530.xml",
     {"H264", "XM530_50X50-WG_8M", "V5.00.R02.L5330747.10010.349917..ONVIF 16.12", "f0d2d8a9c5380a0f", "00001"}},
    {"getdeviceinformation/getdeviceinformation-sunba-performance-series.xml",
     {"SUNBA", "Performance-Series", "QIPC-B2202.3.73.C06290.NB.230628", "210231T2H63235000045", "Performance-Series"}},
};

TEST(OnvifFixtures, DeviceInformationTableNamesEveryFile)
{
    ExpectTableCoversFolder(kInformation, "getdeviceinformation");
}

// Every field must match exactly, spaces, punctuation and unusual values included, so the parser
// must neither trim nor normalise text.
TEST(OnvifFixtures, DeviceInformationParses)
{
    SKIP_WITHOUT_FIXTURES();
    for (const InformationRow& row : kInformation) {
        SCOPED_TRACE(row.file);
        OnvifDeviceInformationResponse r;
        ASSERT_EQ(ParseDeviceInformationReply(ReadFixture(row.file), r).Kind, SoapReplyKind::Response);
        EXPECT_EQ(r.Manufacturer, row.expected.Manufacturer);
        EXPECT_EQ(r.Model, row.expected.Model);
        EXPECT_EQ(r.FirmwareVersion, row.expected.FirmwareVersion);
        EXPECT_EQ(r.SerialNumber, row.expected.SerialNumber);
        EXPECT_EQ(r.HardwareId, row.expected.HardwareId);
    }
}

struct HostnameRow {
    std::string file;
    bool fromDhcp;
    // Name is asserted present before its value is compared, so an empty element is told apart
    // from a missing one.
    std::string name;  // the element is present, possibly empty, in every real reply
};

const std::vector<HostnameRow> kHostnames = {
    {"gethostname/gethostname-axis-q3819-pve-11.11.181.xml", true, "axis-b8a44f9dc7ed"},
    {"gethostname/gethostname-axis-q6045-e.xml", false, "localhost"},
    {"gethostname/gethostname-bosch-flexidome-8000i-7.70.xml", false, ""},
    {"gethostname/gethostname-bosch-flexidome-panoramic-5100i-9.00.xml", false, "FLEXIDOMEpanoramic5100i-1"},
    {"gethostname/gethostname-happytimesoft-ipcamera-server.xml", false, "LAPTOP-3NFBA69L"},
    {"gethostname/gethostname-hikvision-ds-2df7276-ael.xml", true, "localhost"},
    {"gethostname/gethostname-milesight-empty-name.xml", false, ""},
    {"gethostname/gethostname-oem-enp1a14-ir-25x.xml", false, "localhost"},
    {"gethostname/gethostname-oem-ipd-h4k8m05-bs.xml", false, ""},
    {"gethostname/gethostname-oem-ipg-8150pss.xml", false, "IPCAM"},
    {"gethostname/gethostname-pelco-d6230l.xml", false, "localhost"},
    {"gethostname/gethostname-reolink-e1-zoom-3.1.0.xml", false, "reolink"},
    {"gethostname/gethostname-sunba-405-xm530.xml", false, "SunbaIPC"},
    {"gethostname/gethostname-ti-ipnc-rdk-agsh.xml", false, "IPNC-RDK"},
    {"gethostname/gethostname-trendnet-tv-ip320pi.xml", false, "localhost"},
};

TEST(OnvifFixtures, HostnameTableNamesEveryFile)
{
    ExpectTableCoversFolder(kHostnames, "gethostname");
}

// A reply with an empty Name element must still report Name as present.
TEST(OnvifFixtures, HostnameParses)
{
    SKIP_WITHOUT_FIXTURES();
    for (const HostnameRow& row : kHostnames) {
        SCOPED_TRACE(row.file);
        OnvifHostnameResponse r;
        ASSERT_EQ(ParseHostnameReply(ReadFixture(row.file), r).Kind, SoapReplyKind::Response);
        ASSERT_TRUE(r.HostnameInformation);
        EXPECT_EQ(r.HostnameInformation->FromDHCP, row.fromDhcp);
        ASSERT_TRUE(r.HostnameInformation->Name);
        EXPECT_EQ(*r.HostnameInformation->Name, row.name);
    }
}

struct ProtocolsRow {
    std::string file;
    std::string expected;  // "Name:enabled:port,port;..." in document order
};

// Builds "Name:enabled:ports" for each protocol in parse order, joined by ";": HTTP enabled on
// ports 80 and 0 gives "HTTP:1:80,0". A protocol with no ports ends in a bare colon.
std::string Describe(const OnvifNetworkProtocolsResponse& r)
{
    std::string s;
    for (const OnvifNetworkProtocol& p : r.NetworkProtocols) {
        if (!s.empty())
            s += ";";
        s += p.Name + ":" + (p.Enabled ? "1" : "0") + ":";
        for (size_t i = 0; i < p.Port.size(); ++i)
            s += (i ? "," : "") + std::to_string(p.Port[i]);
    }
    return s;
}

const std::vector<ProtocolsRow> kProtocols = {
    {"getnetworkprotocols/getnetworkprotocols-axis-exonvif.xml", "HTTP:1:80,0;HTTPS:0:443;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-axis-p3818-pve-11.9.60.xml", "HTTP:1:80,0;HTTPS:0:443;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-bosch-autodome-5000i-7.80.xml", "HTTP:1:80;HTTPS:1:443;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-happytimesoft-ipcamera-server.xml",
     "HTTP:1:10000;HTTPS:0:1443;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-hikvision-ds-2df7276-ael.xml", "HTTP:1:80;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-oem-enp1a14-ir-25x.xml", "HTTP:1:80;HTTPS:0:443;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-oem-gx728mf-ir28.xml", "HTTP:1:80;HTTPS:0:443;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-oem-ipd-h4k8m05-bs.xml", "HTTP:1:80;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-oem-ipg-8150pss.xml", "HTTP:1:80;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-pelco-d6230l.xml", "HTTP:1:80;HTTPS:0:443;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-reolink-trackmix-wifi-3.0.0.xml", "HTTP:1:80;RTSP:1:554;HTTPS:1:443"},
    {"getnetworkprotocols/getnetworkprotocols-sunba-performance-series.xml", "HTTP:1:80;HTTPS:0:443;RTSP:1:554"},
    {"getnetworkprotocols/getnetworkprotocols-trendnet-tv-ip320pi.xml", "HTTP:1:80;HTTPS:0:443;RTSP:1:554"},
};

TEST(OnvifFixtures, NetworkProtocolsTableNamesEveryFile)
{
    ExpectTableCoversFolder(kProtocols, "getnetworkprotocols");
}

// The whole string is compared, so protocol order, the enabled flag and every port, including a
// repeated or zero port, must match.
TEST(OnvifFixtures, NetworkProtocolsParse)
{
    SKIP_WITHOUT_FIXTURES();
    for (const ProtocolsRow& row : kProtocols) {
        SCOPED_TRACE(row.file);
        OnvifNetworkProtocolsResponse r;
        ASSERT_EQ(ParseNetworkProtocolsReply(ReadFixture(row.file), r).Kind, SoapReplyKind::Response);
        EXPECT_EQ(Describe(r), row.expected);
    }
}

struct RebootRow {
    std::string file;
    std::string message;
};

const std::vector<RebootRow> kReboots = {
    {"systemreboot/systemreboot-agsh-mockup.xml", "Reboot in 30 secs"},
    {"systemreboot/systemreboot-axis-q6045-e.xml", "Rebooting in 5 seconds."},
    {"systemreboot/systemreboot-hikvision-ds-2cd2012-i.xml", "Rebooting in 90 seconds"},
    {"systemreboot/systemreboot-oem-enp1a14-ir-25x.xml", "Rebooting in 90 seconds"},
    {"systemreboot/systemreboot-oem-ipd-h4k8m05-bs.xml", "Rebooting in 120 seconds."},
    {"systemreboot/systemreboot-sunba-405-xm530.xml", "Rebooting in 90 seconds"},
    {"systemreboot/systemreboot-trendnet-tv-ip320pi.xml", "Rebooting in 90 seconds"},
};

TEST(OnvifFixtures, SystemRebootTableNamesEveryFile)
{
    ExpectTableCoversFolder(kReboots, "systemreboot");
}

// The Message text must come through verbatim, punctuation included.
TEST(OnvifFixtures, SystemRebootParses)
{
    SKIP_WITHOUT_FIXTURES();
    for (const RebootRow& row : kReboots) {
        SCOPED_TRACE(row.file);
        OnvifSystemRebootResponse r;
        ASSERT_EQ(ParseSystemRebootReply(ReadFixture(row.file), r).Kind, SoapReplyKind::Response);
        EXPECT_EQ(r.Message, row.message);
    }
}

// codes lists the expected fault code values with their namespace prefixes stripped, as the table
// rows show.
struct FaultRow {
    std::string file;
    std::vector<std::string> codes;
    std::string reason;
    bool notAuthorized;
    bool notSupported;
};

// Rows whose only code is Sender still expect IsNotSupported to be true, so that classification
// cannot rest on a subcode alone.
const std::vector<FaultRow> kFaults = {
    {"fault/fault-actionnotsupported-sunba-with-wsse-echo.xml",
     {"Receiver", "ActionNotSupported"},
     "Optional Action Not Implemented",
     false,
     true},
    {"fault/fault-audionotsupported-axis-q3819-pve.xml",
     {"Receiver", "ActionNotSupported", "AudioNotSupported"},
     "No audio support",
     false,
     true},
    {"fault/fault-invalidargval-hikvision-ds-2df7276-ael-setdns.xml",
     {"Sender", "InvalidArgVal", "InvalidParameter"},
     "the parameter value is illegal",
     false,
     false},
    {"fault/fault-method-not-implemented-oem-ipd-h4k8m05-bs.xml",
     {"Sender"},
     "Method 'GetStorageConfigurations' not implemented: method name or namespace not recognized",
     false,
     true},
    {"fault/fault-method-not-implemented-pelco-d6230l.xml",
     {"Sender"},
     "Method 'tds:GetGeoLocation' not implemented: method name or namespace not recognized",
     false,
     true},
    {"fault/fault-method-not-implemented-reolink-e1-zoom.xml",
     {"Sender"},
     "Method 'tds:GetDot11Capabilities' not implemented: method name or namespace not recognized",
     false,
     true},
    {"fault/fault-notauthorized-axis-p5655-raw.xml", {"Sender", "NotAuthorized"}, "Sender not authorized", true, false},
    {"fault/fault-notauthorized-axis-q6045-e.xml", {"Sender", "NotAuthorized"}, "Sender not authorized", true, false},
    {"fault/fault-operationprohibited-password-oem-enp1a14-ir-25x.xml",
     {"Sender", "OperationProhibited", "Password"},
     "Too weak password.",
     false,
     false},
};

TEST(OnvifFixtures, FaultTableNamesEveryFile)
{
    ExpectTableCoversFolder(kFaults, "fault");
}

// Each fault must parse to its codes and reason, and be classified as not-authorized and
// not-supported exactly as its row says.
TEST(OnvifFixtures, FaultsParseAndClassify)
{
    SKIP_WITHOUT_FIXTURES();
    for (const FaultRow& row : kFaults) {
        SCOPED_TRACE(row.file);
        const std::string xml = ReadFixture(row.file);
        const SoapReplyStatus status = ParseSoapFaultReply(xml);
        ASSERT_EQ(status.Kind, SoapReplyKind::Fault);
        EXPECT_EQ(status.Fault.Codes, row.codes);
        EXPECT_EQ(status.Fault.Reason, row.reason);
        EXPECT_EQ(status.Fault.IsNotAuthorized(), row.notAuthorized);
        EXPECT_EQ(status.Fault.IsNotSupported(), row.notSupported);
        // A fault in place of a response is reported as a fault, whatever was asked.
        OnvifDeviceInformationResponse info;
        EXPECT_EQ(ParseDeviceInformationReply(xml, info).Kind, SoapReplyKind::Fault);
    }
}

// Replies to operations Orvane does not call still have to be read as SOAP: every
// envelope shape (prefixes, dozens of namespace declarations, an undeclared prefix)
// must yield its response element.
TEST(OnvifFixtures, EveryOtherResponseEnvelopeIsRead)
{
    // No table here: every .xml file in the two folders is read, and only the named response
    // element has to be found.
    SKIP_WITHOUT_FIXTURES();
    for (const auto& [folder, element] : std::vector<std::pair<std::string, std::string>>{
             {"getcapabilities", "GetCapabilitiesResponse"}, {"getservices", "GetServicesResponse"}}) {
        for (const std::string& file : FilesIn(folder)) {
            SCOPED_TRACE(file);
            EXPECT_EQ(ParseEmptyReply(ReadFixture(file), element).Kind, SoapReplyKind::Response);
        }
    }
}

// The real request sent to a camera: its digest is reproduced from its own nonce,
// creation time (trimmed) and the published password.
TEST(OnvifFixtures, RealRequestDigestIsReproduced)
{
    // Checks that PasswordDigest reproduces the digest in a captured request, using the request's
    // own nonce and Created values and the password root.
    SKIP_WITHOUT_FIXTURES();
    const std::string xml = ReadFixture("wssecurity/request-axis-q6045-e-getdeviceinformation-passworddigest.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    // Matches anywhere in the document and returns the first element with that local name,
    // regardless of prefix.
    const auto find = [&](const char* local) {
        return doc.select_node((std::string("//*[local-name()='") + local + "']").c_str()).node();
    };
    // Removes surrounding whitespace, so "  root\n" becomes "root". An all-blank string ends up
    // empty, because both erase calls then start at position 0.
    const auto trimmed = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t\r\n"));
        s.erase(s.find_last_not_of(" \t\r\n") + 1);
        return s;
    };
    EXPECT_EQ(trimmed(find("Username").text().get()), "root");
    const auto nonce = Base64Decode(find("Nonce").text().get());
    ASSERT_TRUE(nonce);
    // The UsernameToken's Created, not the Timestamp's.
    const std::string created =
        trimmed(find("UsernameToken").select_node("*[local-name()='Created']").node().text().get());
    EXPECT_EQ(created, "2018-02-27T23:09:59.437Z");
    // The expected digest is the Password element's own text, trimmed the same way as the other
    // values.
    EXPECT_EQ(PasswordDigest(*nonce, created, "root"), trimmed(find("Password").text().get()));
}

}  // namespace
}  // namespace orvane
