#pragma once

// orvane-scan --logins FILE: the site logins for a scripted scan or plan, one
// "user:password" a line (split at the first colon), tried in that order. Blank lines
// and lines starting with '#' are skipped. As in the window, the maker's factory login
// (Login/UserName and Login/Password of the settings) is tried first; a line holding
// only the word "factory" tries it at that place in the order instead, and a line
// holding only "no-factory" leaves it out. Logins never come from the command line,
// where other users of the machine can read them, and a file that users other than
// its owner may read or write is refused. No message ever quotes a password.
//
// Threads: pure apart from reading the file; callable from any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/SiteLogins.h"

namespace orvane::scan {

// The words of the lines that place or leave out the factory login.
inline constexpr std::string_view kFactoryLine = "factory";
inline constexpr std::string_view kNoFactoryLine = "no-factory";

// The logins to try, in order, with the factory login `factory` placed as the text
// says and repeats left out. False with a message in `error` (naming the file and
// line, never its text).
bool ReadLoginsFile(const std::filesystem::path& path, const Credential& factory, CredentialList& logins,
                    std::string& error);
bool ParseLoginsText(std::string_view text, const Credential& factory, CredentialList& logins, std::string& error);

}  // namespace orvane::scan
