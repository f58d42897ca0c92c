#pragma once

// Every picture the desktop application shows, drawn in code so the program ships
// no image files: status images, command images, tree images, toolbar icons, the
// grid's watermark and the window icon.
//
// Threads: user-interface thread only (pixmaps need the GUI application).

#include <QIcon>
#include <QPixmap>

namespace orvane::artwork {

inline constexpr int kImageSize = 16;
inline constexpr int kWatermarkWidth = 122;
inline constexpr int kWatermarkHeight = 108;

// The grid's status images, indexed as status_image:: in views/ReportColumns.h.
QPixmap StatusImage(int index);
// The grid's command images: image k belongs to command 32772 + k (seven images).
QPixmap CommandImage(int index);
inline constexpr int kCommandImageCount = 7;
// The tree's images (RemoteSetup-like quick setup, upgrade, maintenance), indexed
// from command 32791.
QPixmap TreeCommandImage(int index);
// The device tree's images, indexed as tree_image:: in views/DeviceTreeNode.h.
QPixmap TreeImage(int index);
// A folder with a wrench, shown faintly at the bottom right of the grid.
QPixmap Watermark();
// Toolbar icons for the frame's commands (start, stop, refresh), by command id;
// a null icon for any other id.
QIcon ToolbarIcon(int commandId);
// The window icon.
QIcon ApplicationIcon();

}  // namespace orvane::artwork
