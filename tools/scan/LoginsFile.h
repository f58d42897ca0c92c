#pragma once

// orvane-scan --logins FILE: the site logins for a scripted scan, one "user:password"
// a line (split at the first colon), tried in that order. Blank lines and lines
// starting with '#' are skipped. Logins never come from the command line, where
// other users of the machine can read them, and a file that users other than its
// owner may read or write is refused. No message ever quotes a password.
//
// Threads: pure apart from reading the file; callable from any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/SiteLogins.h"

namespace orvane::scan {

// False with a message in `error` (naming the file and line, never its text).
bool ReadLoginsFile(const std::filesystem::path& path, CredentialList& logins, std::string& error);
bool ParseLoginsText(std::string_view text, CredentialList& logins, std::string& error);

}  // namespace orvane::scan
