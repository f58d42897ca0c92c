/*
 * Builds the file choosers for group export, group import and the model list update.
 * Pipe-separated filter strings are turned into Qt name filters by NameFiltersOf. Run shows a
 * set-up dialog and turns its outcome into an optional path.
 */
#include "dialogs/FileDialogs.h"

#include <string>

#include <QFileDialog>

#include "views/GroupExport.h"

namespace orvane {

namespace {

// NameFiltersOf turns this into the single filter "Update File (*.xml)"; the closing "||" ends the
// list.
constexpr std::string_view kModelListFilter = "Update File|*.xml||";
constexpr const char* kModelListInitialName = "ModelList.xml";

std::optional<std::filesystem::path> Run(QFileDialog& dialog)
{
    // Cancel or an empty selection gives nullopt; only the first selected file is used.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace

QStringList NameFiltersOf(std::string_view filter)
{
    QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs, and a description left without a pattern is dropped. "A|*.a;*.b||"
    // splits into "A", "*.a;*.b", "", "": the first pair gives "A (*.a *.b)", and the empty
    // description at index 2 stops the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& patterns = parts[i + 1];
        if (description.isEmpty())
            break;
        if (description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description,
                                                     QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters;
}

void SetUpExportDialog(QFileDialog& dialog, const QString& initialName)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFiltersOf(kExportFileFilter));
    dialog.setDefaultSuffix(QString::fromUtf8(kExportDefaultExtension.data(), kExportDefaultExtension.size()));
    dialog.selectFile(initialName.isEmpty() ? QString::fromUtf8(kExportInitialName.data(), kExportInitialName.size())
                                            : initialName);
    // Clearing this option keeps Qt's confirmation before an existing file is overwritten.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

std::optional<std::filesystem::path> ChooseExportFile(QWidget* parent, const QString& initialName)
{
    QFileDialog dialog(parent);
    SetUpExportDialog(dialog, initialName);
    return Run(dialog);
}

std::optional<std::filesystem::path> ChooseImportFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFiltersOf(kExportFileFilter));
    return Run(dialog);
}

void SetUpModelListDialog(QFileDialog& dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFiltersOf(kModelListFilter));
    dialog.selectFile(QString::fromLatin1(kModelListInitialName));
}

std::optional<std::filesystem::path> ChooseModelListFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    SetUpModelListDialog(dialog);
    return Run(dialog);
}

}  // namespace orvane
