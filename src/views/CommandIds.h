#pragma once

// Command ids shared by the menus, the toolbar, the views and the frame. The
// numbers are the resource ids the menus and toolbar have always used.
namespace orvane::cmd {

// Grid context menu ("Operations"); the command images cover 32772 to 32778 in order.
inline constexpr int kRemoteSetup = 32772;       // "&Remote Setup..."
inline constexpr int kQuickView = 32773;         // "&Quick View..."
inline constexpr int kAssignIP = 32774;          // "Assign &IP..."
inline constexpr int kUpgradeFirmware = 32775;   // "&Upgrade Firmware..."
inline constexpr int kLogIn = 32776;             // "Log In"
inline constexpr int kOpenWebPage = 32777;       // "Open Web Page"
inline constexpr int kEmergencyUpgrade = 32778;  // "Emergency Firmware Upgrade"
inline constexpr int kRestart = 32784;           // "Re&start"
inline constexpr int kFactoryDefault = 32788;    // "Factory &Default"
inline constexpr int kReset = 32814;             // "Rese&t"

// Grid: copying the selected rows (the popup's "Copy" submenu; Ctrl+C copies rows).
inline constexpr int kCopyAddress = 32830;  // "IP Address"
inline constexpr int kCopyMAC = 32831;      // "MAC Address"
inline constexpr int kCopyRow = 32832;      // "Whole Row"

// Device tree menus.
inline constexpr int kTreeQuickSetup = 32791;        // "&Quick Setup..."
inline constexpr int kTreeUpgradeFirmware = 32792;   // "&Upgrade Firmware..."
inline constexpr int kTreeEmergencyUpgrade = 32793;  // "Emergency Upgrade Firmware" (never offered)
inline constexpr int kAddGroup = 32796;              // "Add Group"
inline constexpr int kRenameGroup = 32797;           // "Rename Group"
inline constexpr int kDeleteGroup = 32798;           // "Delete Group"
inline constexpr int kExport = 32799;                // "Export"
inline constexpr int kTreeRestart = 32811;           // "Re&start"
inline constexpr int kTreeFactoryDefault = 32813;    // "Factory &Default"
inline constexpr int kTreeReset = 32815;             // "Rese&t"

// Main frame.
inline constexpr int kStartDiscovery = 32801;     // "Start discovery"
inline constexpr int kStopDiscovery = 32802;      // "Stop discovery"
inline constexpr int kRefresh = 32803;            // "Refresh" (also F5)
inline constexpr int kIPFilterTool = 32804;       // toolbar control: IP range tool window
inline constexpr int kSearchFilterTool = 32805;   // toolbar control: search-kind tool window
inline constexpr int kModelNameGrouping = 32819;  // "Model Name Grouping"
inline constexpr int kUpdateModelList = 32821;    // "Update ModelList"
inline constexpr int kImportGroup = 32833;        // "Import Group..."
inline constexpr int kAppAbout = 57664;           // the framework's About command

// The first command the grid's command image list is bound to, and the tree's.
inline constexpr int kGridImageFirstCommand = kRemoteSetup;
inline constexpr int kTreeImageFirstCommand = kTreeQuickSetup;

}  // namespace orvane::cmd
