#pragma once

#include <string>
#include <vector>

namespace orvane {

class ReportDeviceRecord;

// What Copy puts on the clipboard from the selected rows.
enum class CopyWhat { Address, MAC, Row };

// One line per record, in the order given: its wired address, its MAC, or the
// texts of `columns` separated by tabs (a row's status column as its status text).
// Lines end with "\n" except the last, so one copied address pastes as itself.
std::string CopyText(const std::vector<const ReportDeviceRecord*>& records, CopyWhat what,
                     const std::vector<int>& columns);

}  // namespace orvane
