#pragma once

#include <cstddef>
#include <string>

#include "views/DeviceListModel.h"

namespace orvane {

// The status bar's texts.

// The search's state: "Ready" before the first search, "Searching…" until the first
// device is found, then "Searching… N found" while the search runs and "N found"
// after it stopped ("device" for one).
std::string SearchStateText(bool everSearched, bool searching, std::size_t found);

// What to add when a finished search found nothing and the system's firewall may have
// dropped the replies (`firewallMayDrop`); empty otherwise.
std::string NothingFoundHint(bool everSearched, bool searching, std::size_t found, bool firewallMayDrop);

// The grid's devices by status ("Connected 30 · Need Login 2 · Connection Failed 1
// · Not Checked 4"), then "showing N of M" while the search box hides rows, then
// the address conflicts, if any.
std::string GridCountsText(const GridCounts& counts);

// The conflicts part alone ("2 address conflicts"); empty when there is none.
std::string ConflictsText(const GridCounts& counts);

}  // namespace orvane
