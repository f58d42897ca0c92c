#pragma once

// The per-user folder the application works in: it holds the window-position file
// "config" and the installed model list "ModelList.xml", which the model list
// update replaces. On first start the folder is made and seeded with the model
// list shipped with the program; at every later start a newer shipped list
// replaces the installed one, unless the user installed a newer one meanwhile
// (see ModelListVersion.h). Nothing here needs administrator rights.
//
// Threads: user-interface thread (start-up) only.

#include <filesystem>
#include <vector>

namespace orvane {

class WorkingFolder {
public:
    static constexpr const char* kModelListName = "ModelList.xml";

    // The per-user data folder; empty when the environment names none.
    static std::filesystem::path Location();
    // Makes `folder` if missing and copies the first readable candidate into it as
    // ModelList.xml when none is there or the candidate is newer (written under a
    // temporary name and renamed). False when the folder cannot be made; a missing
    // model list is no failure (devices are still found, unnamed).
    static bool Prepare(const std::filesystem::path& folder,
                        const std::vector<std::filesystem::path>& shippedModelLists);
    // Where the shipped model list may be, most likely first: beside the executable,
    // in the installed data folder, in the source tree the program was built from.
    static std::vector<std::filesystem::path> ShippedModelLists();
};

}  // namespace orvane
