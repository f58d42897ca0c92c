/*
 * Keeps the grid's device rows in step with the device notices. Each row is a ReportDeviceRecord
 * owned here, with its insertion order and whether it is shown. Added and updated lists go through
 * ApplyDevices: the filters decide whether a device has a row at all, while the search text only
 * hides or shows rows that exist. Alongside the records it keeps a lookup index, rows grouped by
 * wired IP address for conflict tips, and counts of devices, statuses, shown rows and conflicts,
 * all updated together on every add, change and removal. After each batch the grid is repopulated,
 * keeping its top row and selection.
 */
#include "views/DeviceListModel.h"

#include <algorithm>

#include "core/DeviceInfoDB.h"
#include "core/KeyValueList.h"
#include "core/MorvexDeviceSpec.h"
#include "views/CommandIds.h"
#include "views/DetailTip.h"
#include "views/GridMenus.h"
#include "views/IReportGrid.h"
#include "views/ReportColumns.h"

namespace orvane {

DeviceListModel::DeviceListModel(IReportGrid& grid, const MorvexDeviceSpec* store) : grid_(grid), store_(store) {}

DeviceListModel::~DeviceListModel()
{
    grid_.RemoveAllRecords();
}

std::string DeviceListModel::TipFor(const DeviceCommonInfo& device) const
{
    KeyValueList list;
    if (store_ != nullptr)
        store_->GetDeviceConfig(device.MAC, list);
    return BuildDetailTip(list);
}

ReportDeviceRecord* DeviceListModel::FindHeld(const DeviceCommonInfo& device) const
{
    ReportDeviceRecord* first = nullptr;
    std::uint64_t firstOrder = 0;
    // Several records may match one device; the one with the lowest order wins, so records with
    // orders 7 and 3 give the one with 3.
    index_.ForEachCandidate(device, [&](ReportDeviceRecord* record) {
        if (!record->Device().Matches(device, true))
            return;
        const std::uint64_t order = records_.at(record).order;
        if (first == nullptr || order < firstOrder) {
            first = record;
            firstOrder = order;
        }
    });
    return first;
}

const ReportDeviceRecord* DeviceListModel::FindRecord(const DeviceCommonInfo& device) const
{
    return FindHeld(device);
}

const ReportDeviceRecord* DeviceListModel::TopRecord() const
{
    int row = grid_.TopRowIndex();
    if (row < 0)
        return nullptr;
    // Group rows hold no record, so the first device under the group stands for it.
    if (grid_.IsGroupRow(row))
        row = grid_.FirstChildRow(row);
    return grid_.RecordOfRow(row);
}

std::vector<const ReportDeviceRecord*> DeviceListModel::SelectedRecords() const
{
    std::vector<const ReportDeviceRecord*> selected;
    for (int row : grid_.SelectedRows()) {
        if (const ReportDeviceRecord* record = grid_.RecordOfRow(row))
            selected.push_back(record);
    }
    return selected;
}

void DeviceListModel::PopulateKeeping(const ReportDeviceRecord* top,
                                      const std::vector<const ReportDeviceRecord*>& selected)
{
    // Populating may renumber rows, so each kept record's row is looked up again; records no
    // longer in the grid (row -1) are skipped.
    grid_.Populate();
    if (top != nullptr) {
        const int row = grid_.RowOfRecord(top);
        if (row >= 0)
            grid_.SetTopRowIndex(row);
    }
    grid_.ClearSelection();
    for (const ReportDeviceRecord* record : selected) {
        const int row = grid_.RowOfRecord(record);
        if (row >= 0)
            grid_.SelectRow(row);
    }
}

void DeviceListModel::Count(const ReportDeviceRecord& record, bool add)
{
    // Call with add false before the record's device changes and with add true after, so the
    // counts move from the old status to the new. A status with no icon still counts as a device.
    const auto step = [add](std::size_t& count) { add ? ++count : --count; };
    const std::int32_t icon = IconTypeForStatus(record.Device().CheckStatus);
    if (icon >= 0 && icon < status_image::kCount)
        step(counts_.byStatus[static_cast<std::size_t>(icon)]);
    step(counts_.devices);
}

void DeviceListModel::Show(Held& held, bool shown)
{
    // Returns early when nothing changes, so counts_.shown is stepped once per real change.
    if (held.shown == shown)
        return;
    held.shown = shown;
    grid_.SetRecordHidden(held.record.get(), !shown);
    shown ? ++counts_.shown : --counts_.shown;
}

// --- address conflicts ---

namespace {

const std::string& WiredAddress(const ReportDeviceRecord& record)
{
    return record.Device().Addresses[DeviceCommonInfo::IP];
}

std::string Describe(const DeviceCommonInfo& device)
{
    std::string text = device.MAC.empty() ? std::string("(no MAC)") : device.MAC;
    if (!device.HostName.empty())
        text += " (" + device.HostName + ")";
    return text;
}

}  // namespace

void DeviceListModel::EnterAddress(ReportDeviceRecord* record)
{
    const std::string& address = WiredAddress(*record);
    // Records with no wired address are not tracked, so they never show a conflict.
    if (address.empty())
        return;
    byAddress_[address].push_back(record);
    MarkConflicts(address);
}

void DeviceListModel::LeaveAddress(ReportDeviceRecord* record)
{
    const std::string address = WiredAddress(*record);
    auto it = byAddress_.find(address);
    if (it == byAddress_.end())
        return;
    std::erase(it->second, record);
    // The record is no longer among those MarkConflicts looks at, so its own tip and count are
    // cleared here.
    if (record->HasConflict()) {
        record->SetConflict({});
        --counts_.conflictDevices;
    }
    MarkConflicts(address);
}

void DeviceListModel::MarkConflicts(const std::string& address)
{
    auto it = byAddress_.find(address);
    if (it == byAddress_.end())
        return;
    std::vector<ReportDeviceRecord*>& records = it->second;
    bool conflict = false;
    // Many devices fresh from the box share one factory address: a tip names a few
    // of the others, so it stays short and stops changing as more of them arrive.
    constexpr int kNamed = 4;
    // Each record names up to kNamed other devices. With six devices on one address, each sees
    // five others, names four and adds "and others"; with five devices, each names all four.
    for (ReportDeviceRecord* record : records) {
        std::string others;
        int named = 0;
        bool more = false;
        for (const ReportDeviceRecord* other : records) {
            // Two records of one device (found twice) are no conflict.
            if (other == record || other->Device().Matches(record->Device(), true))
                continue;
            if (named == kNamed) {
                more = true;
                break;
            }
            others += others.empty() ? "" : ", ";
            others += Describe(other->Device());
            ++named;
        }
        if (more)
            others += " and others";
        std::string text;
        if (!others.empty())
            text.append("Address conflict: ").append(address).append(" is also answered by ").append(others);
        conflict = conflict || !text.empty();
        // An unchanged text leaves the record, the counts and the grid alone.
        if (text == record->Tooltip(column::kBlank))
            continue;
        // conflictDevices moves only when the record goes from no text to text, or back.
        if (record->HasConflict() != !text.empty())
            text.empty() ? --counts_.conflictDevices : ++counts_.conflictDevices;
        record->SetConflict(std::move(text));
        auto held = records_.find(record);
        // Hidden rows get the new text but are not redrawn.
        if (held != records_.end() && held->second.shown)
            grid_.RecordChanged(record);
    }
    // Each address counts once, by whether it was in conflict before this change.
    const bool counted = conflicted_.count(address) != 0;
    if (conflict && !counted) {
        conflicted_.insert(address);
        ++counts_.conflictAddresses;
    } else if (!conflict && counted) {
        conflicted_.erase(address);
        --counts_.conflictAddresses;
    }
    // After the last record leaves, the address entry is dropped.
    if (records.empty())
        byAddress_.erase(it);
}

// --- notifications ---

void DeviceListModel::ApplyDevices(const DeviceList& devices)
{
    // The top row and selection are taken before any record changes, so PopulateKeeping can
    // restore them.
    const ReportDeviceRecord* top = TopRecord();
    std::vector<const ReportDeviceRecord*> selected = SelectedRecords();
    std::vector<const ReportDeviceRecord*> removed;
    for (const DeviceCommonInfo& device : devices) {
        ReportDeviceRecord* record = FindHeld(device);
        if (!filters_.PassesFilters(device)) {
            // A device that stops passing leaves the grid.
            if (record != nullptr) {
                removed.push_back(record);
                RemoveHeld(record);
            }
        } else if (record != nullptr) {
            Held& held = records_.at(record);
            // The stored device still holds the old address here, so leaving and re-entering
            // happen around the update.
            const bool moved = WiredAddress(*record) != device.Addresses[DeviceCommonInfo::IP];
            if (moved)
                LeaveAddress(record);
            Count(*record, false);
            // Keyed by the old device, so it runs before FillFromDevice replaces it.
            index_.Replace(record->Device(), device, record);
            record->FillFromDevice(device, TipFor(device));
            Count(*record, true);
            if (moved)
                EnterAddress(record);
            // Hidden rows keep their place in the grid's order, so they are placed again too.
            grid_.RecordChanged(record);
            Show(held, MatchesSearch(*record));
        } else {
            auto made = std::make_unique<ReportDeviceRecord>(device, TipFor(device));
            ReportDeviceRecord* added = made.get();
            // nextOrder_ only grows, so a new record gets a higher order than any record already
            // held.
            Held& held = records_.emplace(added, Held{std::move(made), nextOrder_++}).first->second;
            index_.Insert(added->Device(), added);
            Count(*added, true);
            EnterAddress(added);
            grid_.AddRecord(added);
            // The row enters hidden; Show then reveals it only if it matches the search.
            grid_.SetRecordHidden(added, true);
            Show(held, MatchesSearch(*added));
        }
    }
    // Forget the rows that are gone before the grid is asked where they are.
    const auto gone = [&](const ReportDeviceRecord* record) {
        return std::find(removed.begin(), removed.end(), record) != removed.end();
    };
    // Removed records are dropped from the top row and the selection, so the grid is never asked
    // for their rows.
    if (gone(top))
        top = nullptr;
    std::erase_if(selected, gone);
    PopulateKeeping(top, selected);
    Changed();
}

void DeviceListModel::RemoveHeld(ReportDeviceRecord* record)
{
    // Every step here reads the record; erasing its entry last frees it.
    if (records_.at(record).shown)
        --counts_.shown;
    grid_.RemoveRecord(record);
    LeaveAddress(record);
    Count(*record, false);
    index_.Erase(record->Device(), record);
    records_.erase(record);
}

int DeviceListModel::OnDevicesAdded(const DeviceList* devices)
{
    if (devices == nullptr)
        return -1;
    ApplyDevices(*devices);
    return 0;
}

int DeviceListModel::OnDevicesUpdated(const DeviceList* devices)
{
    if (devices == nullptr)
        return -1;
    ApplyDevices(*devices);
    return 0;
}

int DeviceListModel::OnDevicesRemoved(const DeviceList* devices)
{
    if (devices == nullptr)
        return -1;
    for (const DeviceCommonInfo& device : *devices) {
        // Whether or not it passes the filters now: a row it has goes.
        while (ReportDeviceRecord* record = FindHeld(device))
            RemoveHeld(record);
    }
    // No top row or selection is kept here, unlike in ApplyDevices.
    grid_.Populate();
    Changed();
    return 0;
}

// --- the search box ---

namespace {

std::string NormalizedSearch(const std::string& text)
{
    // Spaces and tabs are trimmed and only ASCII letters are lowered, so "  Cam1\t" becomes
    // "cam1".
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    std::string needle = text.substr(first, last - first + 1);
    for (char& c : needle) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return needle;
}

}  // namespace

bool DeviceListModel::MatchesSearch(const ReportDeviceRecord& record) const
{
    return search_.empty() || record.SearchText().find(search_) != std::string::npos;
}

void DeviceListModel::SetSearchText(const std::string& text)
{
    std::string needle = NormalizedSearch(text);
    // A text with a line break searches for nothing, so every row shows.
    if (needle.find('\n') != std::string::npos)
        needle.clear();
    if (needle == search_)
        return;
    // A text that grew can only hide rows, one that shrank only show them.
    const bool narrower = needle.find(search_) != std::string::npos;
    // Going from "ca" to "cam" is narrower, so hidden rows are skipped, and from an empty search
    // every text is narrower. When neither holds, every row is checked.
    const bool wider = search_.find(needle) != std::string::npos;
    search_ = std::move(needle);

    const ReportDeviceRecord* top = TopRecord();
    const std::vector<const ReportDeviceRecord*> selected = SelectedRecords();
    // The grid keeps hidden rows in their place, so showing or hiding most of them
    // costs it one pass, not a sort.
    for (auto& [record, held] : records_) {
        if (narrower && !held.shown)
            continue;
        if (wider && held.shown)
            continue;
        Show(held, MatchesSearch(*held.record));
    }
    PopulateKeeping(top, selected);
    Changed();
}

int DeviceListModel::OnDeviceMessage(int code, const DeviceList* devices)
{
    switch (code) {
    // Unknown codes and null lists give -1.
    case WM_DEVICES_ADDED: return OnDevicesAdded(devices);
    case WM_DEVICES_UPDATED: return OnDevicesUpdated(devices);
    case WM_DEVICES_REMOVED: return OnDevicesRemoved(devices);
    default: return -1;
    }
}

void DeviceListModel::RemoveAllRecords()
{
    // The grid lets go of the records before records_ frees them.
    grid_.RemoveAllRecords();
    index_.Clear();
    records_.clear();
    byAddress_.clear();
    conflicted_.clear();
    counts_ = GridCounts{};
}

void DeviceListModel::ReloadDevices(const DeviceList& devices)
{
    RemoveAllRecords();
    // The now empty grid is populated first, so OnDevicesAdded finds no top row or selection to
    // keep.
    grid_.Populate();
    OnDevicesAdded(&devices);
}

DeviceList DeviceListModel::GetSelectedDevices() const
{
    DeviceList devices;
    for (const ReportDeviceRecord* record : SelectedRecords())
        devices.push_back(record->Device());
    return devices;
}

void DeviceListModel::SetModelNameGrouping(bool grouped)
{
    grid_.ClearGroupOrder();
    if (grouped)
        grid_.AddGroupColumn(column::kModelName);
    grid_.Populate();
}

void DeviceListModel::UnsortAndUngroup()
{
    grid_.UnsortAndUngroup();
    // Record order is now the order the rows show; the first-match rule of
    // FindRecord follows it.
    for (int row = 0; row < grid_.RowCount(); ++row) {
        if (const ReportDeviceRecord* record = grid_.RecordOfRow(row)) {
            auto it = records_.find(record);
            if (it != records_.end())
                it->second.order = nextOrder_++;
        }
    }
}

std::optional<Menu> DeviceListModel::OnCellRightClick(bool onCell) const
{
    // Clicks off a cell give no menu.
    if (!onCell)
        return std::nullopt;
    return BuildGridOperationsMenu(GetSelectedDevices());
}

int DeviceListModel::DoubleClickCommand()
{
    return cmd::kOpenWebPage;
}

Menu DeviceListModel::ColumnMenu() const
{
    Menu menu;
    for (const ReportColumn& column : kReportColumns) {
        // Each command id is the column index plus one, and OnColumnMenuChosen subtracts it again,
        // so command 4 toggles column 3.
        menu.items.push_back(MenuItem::Command(column.itemIndex + 1, std::string(column.caption),
                                               grid_.IsColumnVisible(column.itemIndex)));
    }
    return menu;
}

void DeviceListModel::OnColumnMenuChosen(int commandId)
{
    const int column = commandId - 1;
    if (column < 0 || column >= column::kCount)
        return;
    grid_.SetColumnVisible(column, !grid_.IsColumnVisible(column));
}

void DeviceListModel::OnSelectionChanged()
{
    // Only the first group row found is deselected in one call.
    for (int row : grid_.SelectedRows()) {
        if (grid_.IsGroupRow(row)) {
            grid_.DeselectRow(row);
            return;
        }
    }
}

bool DeviceListModel::BeginDrag(int row)
{
    // Rows without a record, such as group rows, start no drag.
    if (grid_.RecordOfRow(row) == nullptr)
        return false;
    dragged_ = GetSelectedDevices();
    dragging_ = true;
    // The selection is taken before the grid is unsorted and ungrouped.
    UnsortAndUngroup();
    return true;
}

int DeviceListModel::DragCursor(DropTarget target) const
{
    return target == DropTarget::Elsewhere ? drag_cursor::kNotAllowed : drag_cursor::kHand;
}

DeviceList DeviceListModel::EndDrag(DropTarget target)
{
    dragging_ = false;
    DeviceList dropped;
    // Only a drop on the device tree hands the devices back; any other target ends with an empty
    // list, and the kept devices are cleared either way.
    if (target == DropTarget::DeviceTree)
        dropped = std::move(dragged_);
    dragged_.clear();
    return dropped;
}

}  // namespace orvane
