#include "core/XmlText.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

namespace orvane {
namespace {

TEST(XmlEscape, KeepsUtf8AndTurnsWhatXmlCannotHoldIntoQuestionMarks)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"Hall\x01"
         "Cam\x1b[31m",
         "Hall?Cam?[31m"},
        {"tab\tline\ncr\r", "tab&#9;line&#10;cr&#13;"},
        {"Cam\xC3\xA9ra \xE2\x82\xAC \xF0\x9F\x93\xB7", "Cam\xC3\xA9ra \xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"latin1 caf\xE9!", "latin1 caf?!"},
        {"cut \xE2\x82", "cut ??"},
        {"overlong \xC0\xAF surrogate \xED\xA0\x80 big \xF4\x90\x80\x80", "overlong ?? surrogate ??? big ????"},
        {"nonchar \xEF\xBF\xBE", "nonchar ???"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlEscape(c.in), c.out) << c.in;
}

// What a reader gets back: an attribute keeps its quotes, brackets and line breaks
// (a parser turns raw line breaks in attributes into spaces), and text its markup.
TEST(XmlEscape, AttributesAndTextReadBackAsWritten)
{
    const std::string value = "Lobby \"east\" <2>\n\tA&B's";
    const std::string document = "<r a=\"" + XmlEscape(value) + "\">" + XmlEscape(value) + "</r>";
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(document.c_str())) << document;
    EXPECT_EQ(parsed.child("r").attribute("a").value(), value);
    EXPECT_EQ(parsed.child("r").child_value(), value);
}

}  // namespace
}  // namespace orvane
