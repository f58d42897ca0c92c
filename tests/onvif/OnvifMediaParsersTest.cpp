/*
 * Checks the SOAP reply parsers for media profiles, snapshot URI and capabilities. Each parser
 * takes the raw reply text, fills an output struct and returns a result whose Kind tells a proper
 * response from a fault or malformed input. The first test shows that namespace prefixes do not
 * matter, names are trimmed, unreadable numbers read as 0 and absent sections stay empty. The
 * second runs one table of bad and fault replies through two parsers.
 */
#include "onvif/OnvifMediaParsers.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Wraps a body in a SOAP 1.2 envelope that declares the env, trt and tt prefixes, so each case
// spells out only its body; a case that wants other prefixes or none just uses them inside the
// body.
std::string Envelope(const std::string& body)
{
    return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
           "<env:Body>" +
           body + "</env:Body></env:Envelope>";
}

TEST(OnvifMediaParsers, ReadProfilesWhateverThePrefixesAndSkipWhatIsMissing)
{
    // The second Profiles has no prefix and no content, and trt:Other is an unrelated sibling.
    // Exactly two profiles are expected, so the sibling is skipped while the bare profile still
    // counts. The Name carries spaces on both sides and BitrateLimit holds "x".
    const std::string reply = Envelope(
        "<trt:GetProfilesResponse>"
        "<trt:Profiles token=\"p1\"><tt:Name> main </tt:Name><tt:VideoEncoderConfiguration token=\"e1\">"
        "<tt:Encoding>H265</tt:Encoding><tt:Resolution><tt:Width>2560</tt:Width><tt:Height>1440</tt:Height>"
        "</tt:Resolution><tt:RateControl><tt:FrameRateLimit>30</tt:FrameRateLimit><tt:BitrateLimit>x</tt:BitrateLimit>"
        "</tt:RateControl></tt:VideoEncoderConfiguration></trt:Profiles>"
        "<Profiles token=\"p2\"/><trt:Other/></trt:GetProfilesResponse>");
    OnvifProfilesResponse profiles;
    ASSERT_EQ(ParseProfilesReply(reply, profiles).Kind, SoapReplyKind::Response);
    ASSERT_EQ(profiles.Profiles.size(), 2u);
    EXPECT_EQ(profiles.Profiles[0].token, "p1");
    EXPECT_EQ(profiles.Profiles[0].Name, "main");
    ASSERT_TRUE(profiles.Profiles[0].VideoEncoderConfiguration);
    EXPECT_EQ(profiles.Profiles[0].VideoEncoderConfiguration->Encoding, "H265");
    EXPECT_EQ(profiles.Profiles[0].VideoEncoderConfiguration->Width, 2560);
    EXPECT_EQ(profiles.Profiles[0].VideoEncoderConfiguration->FrameRateLimit, 30);
    EXPECT_EQ(profiles.Profiles[0].VideoEncoderConfiguration->BitrateLimit, 0) << "unreadable numbers read as 0";
    // A profile without an encoder element leaves the optional configuration empty rather than
    // filled with zeros.
    EXPECT_FALSE(profiles.Profiles[1].VideoEncoderConfiguration);

    OnvifMediaUriResponse uri;
    ASSERT_EQ(ParseSnapshotUriReply(Envelope("<trt:GetSnapshotUriResponse><trt:MediaUri><tt:Uri>http://a/b</tt:Uri>"
                                             "</trt:MediaUri></trt:GetSnapshotUriResponse>"),
                                    uri)
                  .Kind,
              SoapReplyKind::Response);
    EXPECT_EQ(uri.Uri, "http://a/b");

    OnvifCapabilitiesResponse capabilities;
    // No element here has a prefix, and only the Media address is given, so DeviceXAddr must stay
    // empty.
    ASSERT_EQ(ParseCapabilitiesReply(Envelope("<GetCapabilitiesResponse><Capabilities><Media><XAddr>"
                                              "http://h/onvif/media</XAddr></Media></Capabilities>"
                                              "</GetCapabilitiesResponse>"),
                                     capabilities)
                  .Kind,
              SoapReplyKind::Response);
    EXPECT_EQ(capabilities.MediaXAddr, "http://h/onvif/media");
    EXPECT_EQ(capabilities.DeviceXAddr, "");
}

TEST(OnvifMediaParsers, FaultsAndAnythingElseAreToldApart)
{
    const std::string fault = Envelope(
        "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>ter:NotAuthorized</env:Value>"
        "</env:Subcode></env:Code><env:Reason><env:Text>no</env:Text></env:Reason></env:Fault>");
    // Each case pairs a label for the failure message with a reply and the Kind that
    // ParseProfilesReply must return for it.
    const struct {
        const char* what;
        std::string reply;
        SoapReplyKind kind;
    } cases[] = {
        {"fault", fault, SoapReplyKind::Fault},
        {"another response", Envelope("<trt:GetVideoSourcesResponse/>"), SoapReplyKind::Malformed},
        {"not XML", "<<<", SoapReplyKind::Malformed},
        {"empty", "", SoapReplyKind::Malformed},
        {"cut short", Envelope("<trt:GetProfilesResponse><trt:Profiles token=\"p\">").substr(0, 120),
         SoapReplyKind::Malformed},
        {"no envelope", "<trt:GetProfilesResponse/>", SoapReplyKind::Malformed},
    };
    for (const auto& c : cases) {
        OnvifProfilesResponse profiles;
        EXPECT_EQ(ParseProfilesReply(c.reply, profiles).Kind, c.kind) << c.what;
        OnvifMediaUriResponse uri;
        // No case is a snapshot response, so this parser must give Fault for the fault and
        // Malformed for everything else.
        EXPECT_EQ(ParseSnapshotUriReply(c.reply, uri).Kind,
                  c.kind == SoapReplyKind::Fault ? c.kind : SoapReplyKind::Malformed)
            << c.what;
    }
    OnvifProfilesResponse profiles;
    // The parsed fault keeps its subcode, so a refused login can be recognised from the result
    // alone.
    EXPECT_TRUE(ParseProfilesReply(fault, profiles).Fault.IsNotAuthorized());
}

}  // namespace
}  // namespace orvane
