/*
 * Builds the status bar's texts from plain search flags and the grid's counts; each function only
 * formats its inputs, and GridCountsText reuses ConflictsText for its last part.
 */
#include "views/StatusSummary.h"

#include "views/ReportColumns.h"

namespace orvane {

namespace {

// Separator between parts: a middle dot with a space on each side.
constexpr const char* kDot = " \u00B7 ";

std::string Found(std::size_t found)
{
    // Only exactly one takes the singular, so 0 gives "0 devices found".
    return std::to_string(found) + (found == 1 ? " device found" : " devices found");
}

}  // namespace

std::string SearchStateText(bool everSearched, bool searching, std::size_t found)
{
    // A running search takes precedence over everSearched, so the first search shows "Searching…"
    // rather than "Ready".
    if (searching)
        return found == 0 ? "Searching\u2026" : "Searching\u2026 " + Found(found);
    if (!everSearched)
        return "Ready";
    return Found(found);
}

std::string NothingFoundHint(bool everSearched, bool searching, std::size_t found, bool firewallMayDrop)
{
    // Any failing condition gives empty, so the hint appears only after a finished search with
    // zero results.
    if (!firewallMayDrop || !everSearched || searching || found != 0)
        return {};
    return "nothing came back: Windows' firewall may be dropping the devices' replies. Allow Orvane through it "
           "(the installer's firewall part does), then search again";
}

std::string ConflictsText(const GridCounts& counts)
{
    if (counts.conflictAddresses == 0)
        return {};
    return std::to_string(counts.conflictAddresses) +
           (counts.conflictAddresses == 1 ? " address conflict" : " address conflicts");
}

std::string GridCountsText(const GridCounts& counts)
{
    // The order a user reads them in: good first, then what needs attention.
    const std::pair<int, const char*> parts[] = {
        {status_image::kConnected, "Connected"},
        {status_image::kNeedLogin, "Need Login"},
        {status_image::kConnectionFailed, "Connection Failed"},
        {status_image::kNotChecked, "Not Checked"},
    };
    std::string text;
    // All four statuses are listed even at zero; counts are looked up by image index, not by
    // status value.
    for (const auto& [image, label] : parts) {
        if (!text.empty())
            text += kDot;
        text += label;
        text += ' ';
        text += std::to_string(counts.byStatus[static_cast<std::size_t>(image)]);
    }
    // With 12 of 40 rows shown this adds " · showing 12 of 40".
    if (counts.shown != counts.devices) {
        text += kDot;
        text += "showing " + std::to_string(counts.shown) + " of " + std::to_string(counts.devices);
    }
    const std::string conflicts = ConflictsText(counts);
    if (!conflicts.empty())
        text += kDot + conflicts;
    return text;
}

}  // namespace orvane
