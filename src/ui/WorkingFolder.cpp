#include "ui/WorkingFolder.h"

#include <optional>
#include <system_error>

#include <QCoreApplication>

#include "core/AppFolders.h"
#include "core/ModelListVersion.h"
#include "platform/Files.h"

namespace orvane {

std::filesystem::path WorkingFolder::Location()
{
    // The per-user data folder: the model list update replaces the list there, so
    // the window must read the same one.
    return UserDataFolder();
}

bool WorkingFolder::Prepare(const std::filesystem::path& folder,
                            const std::vector<std::filesystem::path>& shippedModelLists)
{
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        return false;
    const std::filesystem::path installed = folder / kModelListName;
    const bool present = std::filesystem::exists(installed, error);
    const std::optional<ModelListStamp> installedStamp =
        present ? ReadModelListStamp(installed) : std::optional<ModelListStamp>{};
    for (const std::filesystem::path& candidate : shippedModelLists) {
        if (!std::filesystem::is_regular_file(candidate, error))
            continue;
        // The first shipped list that reads is the one this program brought.
        const std::optional<ModelListStamp> shipped = ReadModelListStamp(candidate);
        if (!shipped)
            continue;
        if (!ShippedModelListReplaces(installedStamp, *shipped))
            return true;
        // Copied under a temporary name and renamed, so a half-copied list is never
        // taken for the installed one.
        const std::filesystem::path partial = folder / (std::string(kModelListName) + ".partial");
        if (std::filesystem::copy_file(candidate, partial, std::filesystem::copy_options::overwrite_existing, error)) {
            if (platform::MoveReplacing(partial, installed, error))
                return true;
        }
        std::filesystem::remove(partial, error);
    }
    return true;
}

std::vector<std::filesystem::path> WorkingFolder::ShippedModelLists()
{
    std::vector<std::filesystem::path> candidates;
    const std::filesystem::path program(QCoreApplication::applicationDirPath().toStdString());
    if (!program.empty()) {
        candidates.push_back(program / kModelListName);
        candidates.push_back(program / ".." / "share" / "orvane" / kModelListName);
    }
#ifdef ORVANE_SHIPPED_MODEL_LIST
    candidates.emplace_back(ORVANE_SHIPPED_MODEL_LIST);
#endif
    return candidates;
}

}  // namespace orvane
