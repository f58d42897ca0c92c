#pragma once

// The process-wide remote-setup loaders and the routing of one device to the module
// of its family.
//
// The four camera loaders (types 3, 2, 1 and 100) are made at start-up and kept until
// exit; the NVR module is loaded for each request. Routing, by the record's model type
// (first match):
//   TorModel                        type 1,   active address, web port and second port
//   VekModel, VekModel2 (not ONVIF) type 2,   active address, web port twice
//   VekModel, VekModel2 (ONVIF)     type 100, ONVIF service address, -1 and -1
//   LunModel (not ONVIF)            type 3,   active address, web port twice
//   LunModel (ONVIF)                type 100, ONVIF service address, -1 and -1
//   VekNModel                       NVR module, active address, HTTPSPort when
//                                   HTTPSupport is exactly 2, else HTTPPort
//   anything else with ONVIFSupport type 100, ONVIF service address, -1 and -1
//   anything else                   nothing
// "ONVIF" means the grid shows the tree's "ONVIF" node.
//
// Threads: user-interface thread only.

#include <cstdint>
#include <string>

#include "core/DeviceCommonInfo.h"

namespace orvane {

class CMorvexSetupLoader;

// Loads the camera modules from the executable's folder (or `folder`) in the order
// 3, 2, 1, 100 and keeps them in their slots; the NVR module is later looked for in
// the same folder. Loaders made before are destroyed first.
void CreateSetupLoaders();
void CreateSetupLoaders(const std::string& folder);
// Destroys the loaders in slot order 3, 2, 1, 100 and clears the slots.
void DestroySetupLoaders();
// The loader of a type, or null (not created, or an unknown type).
CMorvexSetupLoader* SetupLoaderSlot(std::int32_t type);

// Opens the module of the device's family on the device (see the table above).
// `webPort` is the port the caller chose for the device's web interface, `useHttps`
// 0 or 1 with it; `userName` and `password` go to the camera modules, the record's
// own login to the NVR module. Returns true when a module's open call was made;
// false when nothing happened (no route, no loader, no session, no entry point).
bool OpenRemoteSetup(const DeviceCommonInfo& record, std::uintptr_t parentWindow, std::int32_t webPort,
                     std::int32_t secondPort, std::int32_t useHttps, const std::string& userName,
                     const std::string& password, bool showingOnvif);

}  // namespace orvane
