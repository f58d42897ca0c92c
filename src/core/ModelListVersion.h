#pragma once

// The version of a model list file: the root element's "version" attribute (dotted
// decimal numbers, "2.3.1.7") and its "date" attribute ("2026-12-13"). Readers that
// know nothing of them ignore both.
//
// The program ships a list and copies it into the user's data folder, where the model
// list update may later replace it. At start-up the shipped list replaces the user's
// copy only when it is newer, so a user who installed a newer list keeps it.
//
// Threads: pure functions apart from reading the file; callable from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct ModelListStamp {
    std::string version;  // empty when the root has none
    std::string date;     // empty when the root has none
};

// The root's attributes; nothing when the file cannot be read or is not XML.
std::optional<ModelListStamp> ReadModelListStamp(const std::filesystem::path& path);
std::optional<ModelListStamp> ReadModelListStampFromText(std::string_view text);

// Below, equal or above 0 as `a` is older, the same as or newer than `b`. Missing
// trailing parts count as 0 ("2.3" equals "2.3.0"). Nothing when either is not a
// version (empty, or a part that is not decimal digits).
std::optional<int> CompareModelListVersions(std::string_view a, std::string_view b);

// Whether start-up replaces the installed list with the shipped one:
// - no installed list, or one that is not XML: yes;
// - the installed list has no readable version: no (every shipped list carries one,
//   so only the user put this list there);
// - otherwise yes exactly when the shipped version is higher.
bool ShippedModelListReplaces(const std::optional<ModelListStamp>& installed, const ModelListStamp& shipped);

}  // namespace orvane
