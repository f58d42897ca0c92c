#pragma once

// The quick view Orvane opens on one device: a window with the device's identity,
// channels and streams (media profiles for ONVIF devices) and ports, and a still
// picture refreshed about once a second. Returns when the user closes it.
//
//   kind 1           address: the device's "http(s)://<address>:<port>/config.txt"
//   kind 0x10000000  address: the device's ONVIF device service address
//   kind 0, or an empty address: a message that there is nothing to show
//
// modelListFile names the model list used to name the device's model ("ModelList.xml"
// in the working folder). Null texts count as empty.
//
// Threads: the Qt user-interface thread; a QApplication must exist.

#include <cstdint>

namespace orvane {

void Open_QuickView(const char* address, const char* user, const char* password, std::uint32_t kind,
                    const char* modelListFile);

}  // namespace orvane
