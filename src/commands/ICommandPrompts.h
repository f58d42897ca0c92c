#pragma once

// What a user answers while a device command runs. The widget layer implements it
// with modal dialogs over the view that runs the command; tests answer from a script.
//
// Threads: user-interface thread only.

#include <string>
#include <vector>

namespace orvane {

class AssignIPDialogModel;

// What the "Account" dialog tells the user about the devices it logs in to.
struct LoginRequest {
    // "VKS-2104 at 10.0.0.7 (02:A7:F1:00:00:01)" for one device, "3 devices" for more.
    std::string subject;
    // Why a login is asked for: empty, or "The device refused the login of user
    // "admin"." (or how many of the devices refused theirs).
    std::string refusal;
};

// Buttons of the maintenance confirmation.
inline constexpr int kButtonYes = 6;
inline constexpr int kButtonNo = 7;

// What the maintenance confirmation asks.
struct MaintenanceQuestion {
    std::string heading;               // main instruction
    std::string question;              // content, lines separated by "\n"
    std::vector<std::string> devices;  // one line per device the command will reach
    // A command that wipes settings or takes several devices down: the warning icon,
    // and "No" is the default button.
    bool warning = false;
};

class ICommandPrompts {
public:
    virtual ~ICommandPrompts() = default;

    // Shows the "Assign IP Address" dialog over `dialog`, which holds its texts,
    // fields and rules. The dialog's OK calls dialog.OnOK(*this) and closes only when
    // that returns true. Returns true when it closed with OK, false on Cancel.
    virtual bool ShowAssignIPDialog(AssignIPDialogModel& dialog) = 0;

    // The "Maintenance" task dialog: main instruction, content and the list of the
    // devices; the warning icon with "No" as default for a warning, else the
    // information icon with "Yes". Returns kButtonYes or kButtonNo; closing it
    // (Escape, close box) counts as No.
    virtual int ConfirmMaintenance(const MaintenanceQuestion& question) = 0;

    // The "Account" dialog: names the device(s) and says whether they refused their
    // login (`request`); fields "ID" and "Password" (masked) start with `user` and
    // `password`. On OK returns true with the entered texts in them; on Cancel false
    // and both are left as they were.
    virtual bool ShowLoginDialog(std::string& user, std::string& password, const LoginRequest& request) = 0;

    // A plain message box with the application title and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace orvane
