/*
 * Checks BuildDetailTip, which turns a device's key=value configuration list into an HTML table
 * for a tooltip. The helpers rebuild the expected markup block by block: a head, one stream block
 * per channel and stream key found, a port block and a functions block, closed by "</table>". A
 * table-driven test covers lists that yield only the placeholder text, the order of stream blocks,
 * how counts are read, exact key spelling and escaping of device text. A second test feeds counts
 * past the int range and expects only the one given stream key to show.
 */
#include "views/DetailTip.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

// Builds a KeyValueList from newline-separated key=value lines, the form every case below is
// written in.
KeyValueList Config(const std::string& lines)
{
    KeyValueList list;
    list.Parse(lines, '\n');
    return list;
}

// Opening tag of every table tip; each expected table is this, then its blocks, then "</table>".
const std::string kHead = "<table cellpadding=4 cellspacing=0 border=1 bordercolor=#808080>";

// Expected block for channel c, stream s: a centred title row, then Codec and Resolution rows. An
// empty codec or res is what the tip writes when that key is absent, e.g. Stream(2, 1, "",
// "1920x1080") when only ch2_strm1_res was given.
std::string Stream(int c, int s, const std::string& codec, const std::string& res)
{
    return "<tr><td bgColor=#e0e0e0 colspan=2 align=center><b>Chanel" + std::to_string(c) + " Stream" +
           std::to_string(s) + "</b></td></tr><tr><td bgColor=#e0e0e0>Codec</td><td width='80'>" + codec +
           "</td></tr><tr><td bgColor=#e0e0e0>Resolution</td><td>" + res + "</td></tr>";
}

// Expected port block. All three rows appear once any one port key is present, with empty cells
// for the others, as the RTSP-only case shows.
std::string Ports(const std::string& http, const std::string& https, const std::string& rtsp)
{
    return "<tr><td bgColor=#e0e0e0 colspan=2 align=center><b>Port Info.</b></td></tr>"
           "<tr><td bgColor=#e0e0e0>HTTP</td><td>" +
           http + "</td></tr><tr><td bgColor=#e0e0e0>HTTPS</td><td>" + https +
           "</td></tr><tr><td bgColor=#e0e0e0>RTSP</td><td>" + rtsp + "</td></tr>";
}

// One row of the functions block, with "Support" or "Not Support" beside the label.
std::string Function(const std::string& label, bool supported)
{
    return "<tr><td bgColor=#e0e0e0>" + label + "</td><td>" + (supported ? "Support" : "Not Support") + "</td></tr>";
}

// Title row of the functions block; it only follows a port block in the cases below, since options
// alone give the placeholder.
const std::string kFunctions = "<tr><td bgColor=#e0e0e0 colspan=2 align=center><b>Functions</b></td></tr>";

TEST(BuildDetailTip, WritesTheBlocksTheListGives)
{
    struct Case {
        const char* name;
        std::string config;
        std::string expected;
    };
    // Traced rules: streams need both total_ch and total_strm, and keys past either count are
    // skipped (ch1_strm3 and ch3_strm1 with counts 2 and 2). Blocks come channel first, then
    // stream, whatever the key order. " 1x" and "+1" read as 1, while -3 and "abc" give no
    // streams. Options split on "|" or space and match only in upper case, ALARM_IN giving the
    // Sensor Alarm row. "ch01" or "Codec" do not match. Markup characters in values become
    // entities.
    const Case cases[] = {
        {"empty list", "", "Detail informations are not retreived yet"},
        {"only options", "options=ONVIF,PTZ", "Detail informations are not retreived yet"},
        {"streams without counts", "ch1_strm1_codec=H264", "Detail informations are not retreived yet"},
        {"one resolution of channel 2", "total_ch=2\ntotal_strm=1\nch2_strm1_res=1920x1080",
         kHead + Stream(2, 1, "", "1920x1080") + "</table>"},
        {"channels then streams in order",
         "total_ch=2\ntotal_strm=2\nch2_strm1_codec=H265\nch1_strm2_codec=MJPEG\nch1_strm1_res=720p\n"
         "ch1_strm3_codec=beyond the stream count\nch3_strm1_codec=beyond the channel count",
         kHead + Stream(1, 1, "", "720p") + Stream(1, 2, "MJPEG", "") + Stream(2, 1, "H265", "") + "</table>"},
        {"only an RTSP port", "rtsp_port=554", kHead + Ports("", "", "554") + "</table>"},
        {"ports and upper-case options", "http_port=80\nhttps_port=443\nrtsp_port=554\noptions=PTZ|ONVIF",
         kHead + Ports("80", "443", "554") + kFunctions + Function("ONVIF", true) + Function("PTZ", true) +
             Function("Sensor Alarm", false) + "</table>"},
        {"options are case-sensitive", "http_port=80\noptions=onvif ALARM_IN",
         kHead + Ports("80", "", "") + kFunctions + Function("ONVIF", false) + Function("PTZ", false) +
             Function("Sensor Alarm", true) + "</table>"},
        {"counts read like atoi", "total_ch= 1x\ntotal_strm=+1\nch1_strm1_codec=H264",
         kHead + Stream(1, 1, "H264", "") + "</table>"},
        {"negative and junk counts", "total_ch=-3\ntotal_strm=abc\nch1_strm1_codec=H264",
         "Detail informations are not retreived yet"},
        {"keys not written as %d", "total_ch=2\ntotal_strm=2\nch01_strm1_codec=H264\nch1_strm1_Codec=x",
         "Detail informations are not retreived yet"},
        {"device text cannot add markup", "rtsp_port=<b>554</b>&",
         kHead + Ports("", "", "&lt;b&gt;554&lt;/b&gt;&amp;") + "</table>"},
    };
    for (const auto& c : cases) {
        // The case name goes into the failure message so a mismatch says which case failed.
        EXPECT_EQ(BuildDetailTip(Config(c.config)), c.expected) << c.name;
    }
}

TEST(BuildDetailTip, HugeCountsCostNothing)
{
    // A device announcing two billion channels and streams: only the keys it gave count.
    const std::string tip =
        BuildDetailTip(Config("total_ch=2147483647\ntotal_strm=99999999999\nch2000000000_strm7_res=QCIF"));
    // The stream count is past the int range, yet channel 2000000000, stream 7 still shows because
    // its key was given.
    EXPECT_EQ(tip, kHead + Stream(2000000000, 7, "", "QCIF") + "</table>");
}

}  // namespace
}  // namespace orvane
