/*
 * Converts between a settings map and line-based text, and moves that text to and from disk.
 * ParseSettingsText and FormatSettingsText pair through Unescape and Escape. ReadSettingsFile
 * reads the whole file and parses it. WriteSettingsFile formats the map into a sibling ".partial"
 * file, then moves that over the target.
 */
#include "core/SettingsFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/AppFolders.h"
#include "platform/Files.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view text)
{
    // Leading blanks are spaces and tabs; trailing ones also include a carriage return. All-blank
    // text gives an empty view.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Escape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone trailing backslash is kept literally; any other escaped character stands for
        // itself, so a doubled backslash gives one and "\x" gives x.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

fs::path DefaultSettingsFile()
{
    const fs::path folder = UserConfigFolder();
    return folder.empty() ? fs::path() : folder / kSettingsFileName;
}

Settings::ValueMap ParseSettingsText(std::string_view text)
{
    Settings::ValueMap values;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // A line from a CRLF file loses its carriage return here, before blanks are judged.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Trailing blanks belong to the value; leading ones only indent.
        const auto first = line.find_first_not_of(" \t");
        // Only a '#' as the first non-blank character makes a comment; a '#' later in a line stays
        // in the value.
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        line.remove_prefix(first);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        // Example: "  Login/UserName =  bob " gives the key "Login/UserName" and, after one space
        // is dropped below, the value " bob ".
        const std::string_view key = Trim(line.substr(0, equals));
        if (key.empty())
            continue;
        // Only the blanks after "=" go: a value may end in blanks of its own.
        std::string_view value = line.substr(equals + 1);
        if (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        // A repeated key keeps its last value.
        values.insert_or_assign(std::string(key), Unescape(value));
    }
    return values;
}

std::string FormatSettingsText(const Settings::ValueMap& values)
{
    std::string text = "# Orvane settings (docs/settings.md); passwords are kept in the system's secret store.\n";
    for (const auto& [key, value] : values) {
        // Keys that are empty or hold '=', a line break, a carriage return or '#' are not written
        // at all.
        if (key.empty() || key.find_first_of("=\n\r#") != std::string::npos)
            continue;
        text += key + " = " + Escape(value) + "\n";
    }
    return text;
}

bool ReadSettingsFile(const fs::path& path, Settings::ValueMap& values)
{
    // Cleared first, so every return, failures included, leaves no earlier entries behind.
    values.clear();
    std::error_code error;
    // An empty path or a file that does not exist is success with no values; an error from exists
    // counts as absent too.
    if (path.empty() || !fs::exists(path, error))
        return true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only bad() is tested, since reading to the end sets eof and may set fail.
    if (in.bad())
        return false;
    values = ParseSettingsText(text);
    return true;
}

bool WriteSettingsFile(const fs::path& path, const Settings::ValueMap& values)
{
    if (path.empty())
        return false;
    std::error_code error;
    // Errors creating the folder are ignored here; a folder that cannot be made shows up as the
    // open below failing.
    fs::create_directories(path.parent_path(), error);
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        // Permissions are narrowed while the file is still empty; a failure to narrow is ignored.
        fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, error);
        out << FormatSettingsText(values);
        out.flush();
        // A failed write removes the partial file and returns false before the target is touched.
        if (!out) {
            out.close();
            fs::remove(partial, error);
            return false;
        }
    }
    // The target is replaced only once the whole text is in the partial file; if the move fails,
    // the partial file is removed.
    if (!platform::MoveReplacing(partial, path, error)) {
        fs::remove(partial, error);
        return false;
    }
    return true;
}

}  // namespace orvane
