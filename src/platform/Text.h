#pragma once

// UTF-8, the form every text in the core takes, and Windows' wide text (UTF-16), in
// which it names files, folders and adapters. For the Windows halves only.

#include <string>
#include <string_view>

namespace orvane::platform {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace orvane::platform
