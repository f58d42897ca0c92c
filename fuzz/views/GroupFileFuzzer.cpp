// Any bytes as a group file a user imports (File > Import Group...) and as the window's
// saved work: the readers give groups or nothing, and never more than their bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "views/GroupExport.h"
#include "views/SavedWork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvane::GroupsLeftOut leftOut;
    if (const std::optional<std::vector<orvane::SavedGroup>> groups = orvane::ReadGroupExport(text, &leftOut)) {
        std::size_t devices = 0;
        for (const orvane::SavedGroup& group : *groups)
            devices += group.devices.size();
        if (groups->size() > orvane::kMaxReadGroups || devices > orvane::kMaxReadGroupDevices)
            std::abort();
        (void)orvane::LeftOutText("file", leftOut);
    }
    (void)orvane::ReadSavedWork(text);
    return 0;
}
