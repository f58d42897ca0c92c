#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "views/GroupExport.h"
#include "views/ReportColumns.h"

namespace orvane {

// What the window keeps of the user's work from one run to the next, in
// "Workspace.xml" in the per-user data folder: the user groups with their devices
// (identified by hardware address when they are found again), the search kind,
// the IP range filter, the grid's sort and its columns' widths and visibility.
struct SavedColumn {
    int index = 0;
    int width = 0;
    bool visible = true;
    bool operator==(const SavedColumn&) const = default;
};

struct SavedWork {
    std::vector<SavedGroup> groups;
    int searchKind = -1;  // -1: not saved
    // The search kind the Settings asked for at the start of the run that saved this
    // (-1: not saved). A saved search kind is taken up again only while the Settings
    // still ask for the same: a choice made in Settings wins from the next start.
    int startKind = -1;
    bool ipFilterEnabled = false;
    std::string ipFrom;
    std::string ipTo;
    int sortColumn = column::kIP;  // -1: unsorted
    bool sortAscending = true;
    std::vector<SavedColumn> columns;
};

inline constexpr const char* kSavedWorkFileName = "Workspace.xml";

// The file's text (UTF-8 XML, indented).
std::string WriteSavedWork(const SavedWork& work);
// Nothing when the text is no saved-work file; values out of range are left at
// their defaults, unknown columns dropped.
std::optional<SavedWork> ReadSavedWork(std::string_view text);

// Reads a whole small file (at most `limit` bytes); nothing when it cannot be read
// or is larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit = 16u << 20);

}  // namespace orvane
