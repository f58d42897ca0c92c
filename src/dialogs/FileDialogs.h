#pragma once

// The file choosers of the application: the save dialog of the group export and
// the open dialog of the model list update.
//
// Threads: user-interface thread only.

#include <filesystem>
#include <optional>
#include <string_view>

#include <QStringList>

class QFileDialog;
class QWidget;

namespace orvane {

// Name filters written as "Description|pattern|Description|pattern||" (the form
// the command constants use) as the dialog's own name filters. A description
// that already shows its patterns in parentheses is kept as it is.
QStringList NameFiltersOf(std::string_view filter);

// The export's save dialog: "XML Files (*.xml)", initial name "Default", default
// extension "XML", confirmation before an existing file is overwritten.
// `initialName` (the exported group's name) replaces "Default" when not empty.
void SetUpExportDialog(QFileDialog& dialog, const QString& initialName = QString());
// Shows it modally over `parent`; the chosen path, or nothing when cancelled.
std::optional<std::filesystem::path> ChooseExportFile(QWidget* parent, const QString& initialName = QString());
// The open dialog of File > Import Group: "XML Files (*.xml)", the file must exist.
std::optional<std::filesystem::path> ChooseImportFile(QWidget* parent);

// The open dialog of the model list update: "Update File (*.xml)", initial name
// "ModelList.xml", the file must exist.
void SetUpModelListDialog(QFileDialog& dialog);
std::optional<std::filesystem::path> ChooseModelListFile(QWidget* parent);

}  // namespace orvane
