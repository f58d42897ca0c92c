#pragma once

// The answers a running device command asks the user for, as modal dialogs over
// one window (the view that runs the command): the "Assign IP Address" dialog, the
// "Maintenance" confirmation, the "Account" dialog and plain message boxes with the
// application's title.
//
// Threads: user-interface thread only.

#include <string>

#include "commands/ICommandPrompts.h"

class QWidget;

namespace orvane {

inline constexpr const char* kApplicationTitle = "Orvane";

// How a message box marks its text.
enum class MessageIcon { None, Warning, Critical };

// A message box with the application's title, the text and an OK button. The text is
// shown as it stands: names of devices, groups and files in it are never markup.
void ShowMessageBox(QWidget* parent, const std::string& text, MessageIcon icon = MessageIcon::None);
// A question whose Yes destroys something (deletes a group): Yes and No, No the default
// (Enter and Escape answer No), the text as it stands. True for Yes.
bool AskBeforeDestroying(QWidget* parent, const std::string& question);

class CommandPrompts final : public ICommandPrompts {
public:
    // `parent` (may be null) owns the dialogs while they are shown.
    explicit CommandPrompts(QWidget* parent);

    bool ShowAssignIPDialog(AssignIPDialogModel& dialog) override;
    int ConfirmMaintenance(const MaintenanceQuestion& question) override;
    bool ShowLoginDialog(std::string& user, std::string& password, const LoginRequest& request) override;
    void ShowMessage(const std::string& text) override;

private:
    QWidget* parent_;
};

}  // namespace orvane
