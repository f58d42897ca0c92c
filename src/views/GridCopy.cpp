/*
 * Builds clipboard text from grid rows, one line per non-null record, in the form the caller
 * picks: the wired address, the MAC, or the chosen columns separated by tabs.
 */
#include "views/GridCopy.h"

#include "views/ReportColumns.h"
#include "views/ReportDeviceRecord.h"

namespace orvane {

std::string CopyText(const std::vector<const ReportDeviceRecord*>& records, CopyWhat what,
                     const std::vector<int>& columns)
{
    std::string text;
    for (const ReportDeviceRecord* record : records) {
        if (record == nullptr)
            continue;
        // The newline goes before every line but the first, so the text never ends with one.
        if (!text.empty())
            text += '\n';
        switch (what) {
        case CopyWhat::Address: text += record->Text(column::kIP); break;
        case CopyWhat::MAC: text += record->Text(column::kMAC); break;
        case CopyWhat::Row: {
            bool first = true;
            for (int column : columns) {
                // Blank columns add neither text nor a tab: columns A, blank, B give two cells
                // joined by one tab.
                if (column == column::kBlank)
                    continue;
                if (!first)
                    text += '\t';
                first = false;
                // The status cell shows an image; its text stands in for it.
                if (column == column::kStatus) {
                    const std::string& status = record->StatusItem().StatusText();
                    // substr(1) on an empty string would throw std::out_of_range, so an empty
                    // status is copied as it is; otherwise its first character is dropped.
                    text += status.empty() ? status : status.substr(1);
                } else {
                    text += record->Text(column);
                }
            }
            break;
        }
        }
    }
    return text;
}

}  // namespace orvane
