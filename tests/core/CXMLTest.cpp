/*
 * Exercises the XML wrapper: loading text or files, finding direct children by base name with
 * optional attribute filters, and running XPath with the document's own prefixes. Also checks null
 * nodes, bad input, encodings, declared entities and deep nesting. Each test builds its own CXML
 * object, so no state is shared between them.
 */
#include "core/CXML.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace orvane {
namespace {

// Two ProbeMatch siblings differ only in their kind attribute, so first-match and filtered lookups
// can be told apart. The padded XAddrs, the CDATA and nested element in Note, and the empty
// attribute feed the trimming and missing-versus-empty checks.
constexpr const char* kReply = R"(<?xml version="1.0" encoding="UTF-8"?>
<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
  <s:Header><d:AppSequence InstanceId="7" MessageNumber="3"/></s:Header>
  <s:Body>
    <d:ProbeMatches>
      <d:ProbeMatch kind="other"><d:XAddrs>http://127.0.0.9/x</d:XAddrs></d:ProbeMatch>
      <d:ProbeMatch kind="camera">
        <d:XAddrs>  http://127.0.0.5/onvif/device_service  </d:XAddrs>
        <d:Types>dn:NetworkVideoTransmitter</d:Types>
        <Note>a<![CDATA[<b>]]><i>c</i> d</Note>
        <Empty attr=""/>
      </d:ProbeMatch>
    </d:ProbeMatches>
  </s:Body>
</s:Envelope>)";

TEST(CXML, ReadsByBaseNameAndFilter)
{
    CXML xml;
    ASSERT_TRUE(xml.LoadXML(kReply));
    XmlNode root = xml.GetRoot();
    EXPECT_EQ(root.Name(), "s:Envelope");
    EXPECT_EQ(root.BaseName(), "Envelope");

    XmlNode body = xml.GetChild(root, "Body");
    XmlNode matches = xml.GetChild(body, "ProbeMatches");
    EXPECT_EQ(xml.GetChildText(xml.GetChild(matches, "ProbeMatch"), "XAddrs"), "http://127.0.0.9/x");
    // The filter is name=value. Only the second ProbeMatch carries kind=camera, so the unfiltered
    // call above returns the first.
    XmlNode camera = xml.GetChild(matches, "ProbeMatch", "kind=camera");
    EXPECT_EQ(xml.GetChildText(camera, "XAddrs"), "http://127.0.0.5/onvif/device_service");
    EXPECT_EQ(xml.GetChildText(camera, "Note"), "a<b>c d");  // whole text content, ends trimmed

    // Filters compare exactly; a filter without "=" wants an empty value.
    EXPECT_TRUE(xml.GetChild(matches, "ProbeMatch", "kind=Camera").IsNull());
    EXPECT_TRUE(xml.GetChild(matches, "ProbeMatch", "kind").IsNull());
    // attr is present with an empty value, so a filter without '=' matches it just as 'attr='
    // does.
    EXPECT_FALSE(xml.GetChild(camera, "Empty", "attr").IsNull());
    EXPECT_FALSE(xml.GetChild(camera, "Empty", "attr=").IsNull());
    // Direct children only, and names are case-sensitive.
    EXPECT_TRUE(xml.GetChild(root, "ProbeMatches").IsNull());
    EXPECT_TRUE(xml.GetChild(body, "probematches").IsNull());
}

TEST(CXML, AttributesTellMissingFromEmpty)
{
    CXML xml;
    ASSERT_TRUE(xml.LoadXML(kReply));
    XmlNode empty = xml.SelectSingleNode("//Empty");
    ASSERT_FALSE(empty.IsNull());
    // Attribute returns an optional, so an empty value and an absent attribute differ.
    // GetAttribute folds both into an empty string.
    EXPECT_EQ(empty.Attribute("attr"), std::optional<std::string>(""));
    EXPECT_EQ(empty.Attribute("none"), std::nullopt);
    EXPECT_EQ(xml.GetAttribute(empty, "none"), "");

    // The root's two namespace declarations come back as ordinary attributes, in document order.
    auto declarations = xml.GetRoot().Attributes();
    ASSERT_EQ(declarations.size(), 2u);
    EXPECT_EQ(declarations[1].first, "xmlns:d");
}

TEST(CXML, XPathUsesTheDocumentsOwnPrefixes)
{
    CXML xml;
    ASSERT_TRUE(xml.LoadXML(kReply));
    XmlNode seq = xml.SelectSingleNode("/s:Envelope/s:Header/d:AppSequence");
    EXPECT_EQ(xml.GetAttribute(seq, "InstanceId"), "7");
    EXPECT_TRUE(xml.SelectSingleNode("/Envelope/Header").IsNull());  // no prefix: no match
    EXPECT_TRUE(xml.SelectSingleNode("/x:Envelope").IsNull());       // other prefix: no match
    EXPECT_TRUE(xml.SelectSingleNode("//[[[").IsNull());             // bad query: empty, no throw
    EXPECT_EQ(xml.SelectSingleNode("//d:Types/text()").Text(), "dn:NetworkVideoTransmitter");
}

TEST(CXML, EmptyNodesAreSafeToChain)
{
    CXML xml;  // nothing loaded
    XmlNode none = xml.GetRoot();
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(xml.GetChildText(xml.GetChild(none, "A"), "B"), "");
    EXPECT_EQ(none.Text(), "");
    EXPECT_EQ(none.BaseName(), "");
    EXPECT_TRUE(none.Children().empty());
    EXPECT_TRUE(xml.SelectSingleNode("/a").IsNull());
}

TEST(CXML, BadInputFailsAndKeepsThePreviousRoot)
{
    CXML xml;
    ASSERT_TRUE(xml.LoadXML("<first><a/></first>"));
    // Each string is empty, blank, not markup, mismatched, truncated, or holds a declaration or
    // comment but no element. None of them may replace the root loaded above.
    const char* bad[] = {"", "   ", "not xml", "<a><b></a>", "<a", "<?xml version=\"1.0\"?>", "<!-- only -->"};
    for (const char* text : bad) {
        EXPECT_FALSE(xml.LoadXML(text)) << text;
        EXPECT_EQ(xml.GetRoot().Name(), "first") << text;
    }
    EXPECT_FALSE(xml.LoadFile(std::string(ORVANE_BINARY_DIR) + "/no/such/file.xml"));
    EXPECT_EQ(xml.GetChild(xml.GetRoot(), "a").Name(), "a");
}

TEST(CXML, LoadFileDetectsEncoding)
{
    // UTF-16 with a byte-order mark, as some tools save XML.
    std::string path = std::string(ORVANE_BINARY_DIR) + "/cxml-utf16.xml";
    {
        std::ofstream out(path, std::ios::binary);
        // The characters are written low byte first after the byte-order mark, so the loader must
        // detect UTF-16 and hand back UTF-8 text.
        std::u16string wide = u"<r><n>\u00E9t\u00E9</n></r>";
        out.write("\xFF\xFE", 2);
        for (char16_t c : wide) {
            out.put(static_cast<char>(c & 0xFF));
            out.put(static_cast<char>(c >> 8));
        }
    }
    CXML xml;
    ASSERT_TRUE(xml.LoadFile(path));
    EXPECT_EQ(xml.GetChildText(xml.GetRoot(), "n"), "\xC3\xA9t\xC3\xA9");
    std::remove(path.c_str());
}

TEST(CXML, ByteOrderMarkAndEntitiesFromTheDocument)
{
    CXML xml;
    // A leading UTF-8 byte-order mark is skipped, and a predefined entity is still expanded.
    ASSERT_TRUE(xml.LoadXML("\xEF\xBB\xBF<a>x &amp; y</a>"));
    EXPECT_EQ(xml.GetRoot().Text(), "x & y");

    // Entities a document declares itself are never expanded (no entity bombs,
    // no external files).
    const char* bomb = R"(<?xml version="1.0"?>
<!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY f SYSTEM "file:///etc/passwd">]>
<r>&b;&f;</r>)";
    // Rejecting the document is allowed. If it does load, neither the repeated entity text nor any
    // file content may appear in the text.
    if (xml.LoadXML(bomb)) {
        EXPECT_EQ(xml.GetRoot().Text().find("aaaaaaaaaa"), std::string::npos);
        EXPECT_EQ(xml.GetRoot().Text().find("root:"), std::string::npos);
    }
}

TEST(CXML, DeepNestingDoesNotOverflowTheStack)
{
    std::string text;
    // 200000 nested elements is enough to exceed a typical thread stack if each level took a
    // recursive call. Both loading and Text must cope with it.
    for (int i = 0; i < 200000; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < 200000; ++i)
        text += "</a>";
    CXML xml;
    ASSERT_TRUE(xml.LoadXML(text));
    EXPECT_EQ(xml.GetRoot().Text(), "x");
}

TEST(ParseDecimalInt, Table)
{
    // Leading whitespace and one sign are accepted, and digits stop at the first non-digit. No
    // digit gives 0, and values past the int32 range clamp to its limits: for example,
    // 99999999999999 gives 2147483647.
    struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"42", 42},
        {"  7", 7},
        {"\t-3", -3},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 4", 0},
        {"1 2", 1},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"99999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimalInt(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace orvane
