#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text that goes into the XML we write: group exports, saved work, search requests,
// SOAP bodies, the simulator's answers, and the rich text of tooltips.
namespace orvane {

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0. Overlong
// forms, surrogates, code points above U+10FFFF and the two non-characters XML
// excludes (U+FFFE, U+FFFF) count as not well-formed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// `text` as character data or as a double-quoted attribute value. Tab, line feed and
// carriage return are written as references, so an attribute keeps them when read
// back. XML cannot hold the other control characters nor bytes that are not UTF-8,
// not even as references: each becomes '?', as a device's name must never make a
// whole document unreadable.
std::string XmlEscape(std::string_view text);

}  // namespace orvane
