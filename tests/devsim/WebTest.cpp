/*
 * Checks the simulated family web pages with curl over HTTP and HTTPS: authorization, request
 * methods, setup pages, config files, and a DHCP change that must reach the simulator's device
 * state. The fixture skips when curl is missing; each test calls Start with its own address block
 * before any request, and At then builds curl URL arguments on that block.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace orvane::devsim {
namespace {

using namespace test;
using nlohmann::json;

// The family web pages, checked with curl as an independent client.
class WebPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here means the test body, and with it Start, never runs.
        if (!HaveCurl())
            GTEST_SKIP() << "curl is not installed";
    }
    // Each test has its own address block, so the tests may run side by side.
    void Start(int block)
    {
        block_ = block;
        // Every device gets HTTP on 8080 and HTTPS on 8443 and a model of family plus "-X";
        // `extra` keys override these, so {"http", false} turns plain HTTP off for host 2.
        const auto device = [block](const char* mac, const char* family, int host, json extra) {
            json out = {{"mac", mac},
                        {"family", family},
                        {"model", std::string(family) + "-X"},
                        {"ip", Ip(block, host)},
                        {"http_port", 8080},
                        {"https", true},
                        {"https_port", 8443}};
            for (const auto& [key, value] : extra.items())
                out[key] = value;
            return Spec(out);
        };
        // Host 7 is of the "onvif" kind with no family; the cases use it for the 404 on family
        // pages and for the front page.
        simulator_ = StartSimulator(
            {
                device("02:A7:F1:03:00:01", "VekModel", 1, {{"password", "p1"}}),
                device("02:A7:F1:03:00:02", "LunModel", 2, {{"http", false}}),
                device("02:A7:F1:03:00:03", "TorModel", 3, {{"user", "ADMIN"}, {"password", "6284"}}),
                device("02:A7:F1:03:00:04", "VekNModel", 4, {{"setup_page", "/setup.php"}}),
                device("02:A7:F1:03:00:05", "VekNModel", 5, {{"setup_page", "/setup.cgi"}}),
                device("02:A7:F1:03:00:06", "VekModel2", 6,
                       {{"config", {"total_ch=1", "total_strm=2", "options=ONVIF,PTZ", "junk", "dup=1", "dup=2"}}}),
                Spec({{"mac", "0A:4B:10:03:00:07"}, {"kind", "onvif"}, {"ip", Ip(block, 7)}, {"http_port", 8080}}),
            },
            PortsAsGiven());
        ASSERT_TRUE(simulator_);
    }
    std::string At(int host, const std::string& path, bool tls = false) const
    {
        // With `tls`, "-k" lets curl accept the device's certificate and the port becomes 8443;
        // the result is curl arguments, not a bare URL.
        return std::string(tls ? "-k https://" : "http://") + Ip(block_, host) + (tls ? ":8443" : ":8080") + path;
    }
    int block_ = 0;
    std::unique_ptr<Simulator> simulator_;
};

TEST_F(WebPages, EachFamilyAnswersItsProbeWithBasicAuthorization)
{
    Start(21);
    struct Case {
        const char* what;
        std::string arguments;
        int status;
        const char* bodyHas;
    };
    // A status of 0 means curl got no HTTP answer at all, as with plain HTTP turned off on host 2.
    const Case cases[] = {
        {"network page, right login", "-u admin:p1 -d app=get " + At(1, "/system/network.php"), 200, "net_ip="},
        {"network page, wrong login", "-u admin:qilto -d app=get " + At(1, "/system/network.php"), 401, ""},
        {"network page, no login", "-d app=get " + At(1, "/system/network.php"), 401, ""},
        {"network page, GET", "-u admin:p1 " + At(1, "/system/network.php"), 405, ""},
        {"network page over HTTPS only", "-u admin:qilto -d app=get " + At(2, "/system/network.php", true), 200,
         "res=ok"},
        {"plain HTTP is off", "-u admin:qilto -d app=get " + At(2, "/system/network.php"), 0, ""},
        {"admin page, right login", "'" + At(3, "/admin/network.html?app=get&user=ADMIN&pwd=6284") + "'", 200,
         "res=ok&"},
        {"admin page, wrong login", "'" + At(3, "/admin/network.html?app=get&user=admin&pwd=6284") + "'", 200, "res=e"},
        {"admin page on another family", "'" + At(1, "/admin/network.html?app=get&user=admin&pwd=p1") + "'", 404, ""},
        {"setup.php", "-u admin:qilto '" + At(4, "/setup.php?setup_code=3269793") + "'", 200, "res=ok"},
        {"setup.php, wrong login", "-u admin:x '" + At(4, "/setup.php?setup_code=3269793") + "'", 401, ""},
        {"setup.php, wrong code", "-u admin:qilto '" + At(4, "/setup.php?setup_code=1") + "'", 403, ""},
        {"setup.cgi where setup.php answers", "-u admin:qilto '" + At(4, "/setup.cgi?setup_code=3269793") + "'", 404,
         ""},
        {"setup.php where setup.cgi answers", "-u admin:qilto '" + At(5, "/setup.php?setup_code=3269793") + "'", 404,
         ""},
        {"setup.cgi", "-u admin:qilto '" + At(5, "/setup.cgi?setup_code=3269793") + "'", 200, "res=ok"},
        {"config.txt over HTTPS", "-u admin:qilto " + At(6, "/config.txt", true), 200, "junk\n"},
        {"config.txt needs the login", At(6, "/config.txt"), 401, ""},
        {"other makers have no family pages", "-u admin:qilto " + At(7, "/config.txt"), 404, ""},
        {"front page", At(7, "/"), 200, "<html>"},
    };
    for (const Case& c : cases) {
        const HttpResult result = Curl(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.what;
        // find("") returns 0, so this check only bites when bodyHas is non-empty.
        EXPECT_NE(result.body.find(c.bodyHas), std::string::npos) << c.what << ": " << result.body;
        // Every 401 must carry a Basic challenge header.
        if (c.status == 401) {
            EXPECT_NE(result.headers.find("WWW-Authenticate: Basic realm="), std::string::npos) << c.what;
        }
    }
}

TEST_F(WebPages, ConfigFileListsTheDevicesSettings)
{
    Start(22);
    const HttpResult made = Curl("-u admin:p1 " + At(1, "/config.txt"));
    ASSERT_EQ(made.status, 200);
    // Host 1 has no "config" entry, so its file is built from its settings and has to list these
    // keys.
    for (const char* line : {"total_ch=1\n", "total_strm=2\n", "ch1_strm1_codec=", "ch1_strm2_res=", "http_port=8080\n",
                             "https_port=8443\n", "rtsp_port=554\n", "options="})
        EXPECT_NE(made.body.find(line), std::string::npos) << line;
    const HttpResult verbatim = Curl("-u admin:qilto " + At(6, "/config.txt"));
    // Host 6's "config" entries are served verbatim, one per line and in order, with the malformed
    // "junk" and both "dup" lines kept.
    EXPECT_EQ(verbatim.body, "total_ch=1\ntotal_strm=2\noptions=ONVIF,PTZ\njunk\ndup=1\ndup=2\n");
}

TEST_F(WebPages, DhcpRequestChangesTheDevice)
{
    Start(23);
    // The set must change the device object held by the simulator, not only the page's answer.
    EXPECT_EQ(Curl("-u admin:p1 -d 'app=set&net_dhcp=1' " + At(1, "/system/network.php")).status, 200);
    EXPECT_TRUE(simulator_->Device("02:A7:F1:03:00:01")->settings.dhcp);
    EXPECT_NE(Curl("-u admin:p1 -d app=get " + At(1, "/system/network.php")).body.find("net_dhcp=1"),
              std::string::npos);
    // 7 is not a valid DHCP flag, so the set is rejected with 400.
    EXPECT_EQ(Curl("-u admin:p1 -d 'app=set&net_dhcp=7' " + At(1, "/system/network.php")).status, 400);
    // The admin page family takes the same request.
    EXPECT_EQ(Curl("-u ADMIN:6284 -d 'app=set&net_dhcp=0' " + At(3, "/system/network.php")).status, 200);
    // Host 1 saw three requests, the rejected set included; the request sent to host 3 is counted
    // on that device instead.
    EXPECT_EQ(simulator_->Device("02:A7:F1:03:00:01")->counters.web, 3u);
}

}  // namespace
}  // namespace orvane::devsim
