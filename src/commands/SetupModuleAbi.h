#pragma once

// The C interface of the remote-setup modules: one module per camera family plus
// one for other makers' ONVIF devices ("CreateDeviceSetup", "DestroyDeviceSetup",
// "OpenDeviceSetupW"), and the NVR family's module ("RST_*"). The application looks
// the entry points up by these names after loading a module; a module exports them
// with C linkage and never lets an exception out of them.
//
// Texts are UTF-8 and NUL-terminated; they live only for the duration of the call.
// A session of 0 means "no session". A module runs its own setup window modally
// inside the open call; the parent window is the platform's native handle of the
// calling view (0 for none).

#include <cstdint>

extern "C" {

// Returns a new session, 0 when none could be made.
typedef std::int32_t (*CreateDeviceSetupFunction)(void);
typedef void (*DestroyDeviceSetupFunction)(std::int32_t session);
// session, module type (1, 2, 3 or 100), parent window, device address (an address
// or, for type 100, the ONVIF service address), port 1, port 2 (-1 when unused),
// user, password, useHttps (0 or 1), and two reserved values passed as 0.
typedef std::int32_t (*OpenDeviceSetupFunction)(std::int32_t session, std::int32_t type, std::uintptr_t parentWindow,
                                                const char* address, std::int32_t port1, std::int32_t port2,
                                                const char* user, const char* password, std::int32_t useHttps,
                                                std::int32_t reserved1, std::int32_t reserved2);

// The NVR module tells its caller about progress through this callback; the
// application's answers 1 to everything. Arguments: session, event, two numbers, a
// text (may be null) and the context the module was given (always null here).
typedef std::int32_t (*RstEventCallback)(std::int32_t session, std::int32_t event, std::int32_t param1,
                                         std::int32_t param2, const char* text, void* context);
// mode: always 3. Returns a session, 0 when none could be made.
typedef std::int32_t (*RstCreateFunction)(std::int32_t mode);
typedef void (*RstDeleteFunction)(std::int32_t session);
// session, device address, port, user, password, callback, a reserved value passed as 0.
typedef std::int32_t (*RstOpenFunction)(std::int32_t session, const char* address, std::int32_t port, const char* user,
                                        const char* password, RstEventCallback callback, std::int32_t reserved);
typedef std::int32_t (*RstWizCreateFunction)(std::int32_t mode);
typedef void (*RstWizDeleteFunction)(std::int32_t session);

}  // extern "C"

namespace orvane::setup_abi {

inline constexpr const char* kCreateDeviceSetup = "CreateDeviceSetup";
inline constexpr const char* kDestroyDeviceSetup = "DestroyDeviceSetup";
inline constexpr const char* kOpenDeviceSetup = "OpenDeviceSetupW";

inline constexpr const char* kRstCreate = "RST_Create";
inline constexpr const char* kRstDelete = "RST_Delete";
inline constexpr const char* kRstOpen = "RST_Open";
inline constexpr const char* kRstWizCreate = "RST_WizCreate";
inline constexpr const char* kRstWizDelete = "RST_WizDelete";

// The value passed to RST_Create and RST_WizCreate.
inline constexpr std::int32_t kRstMode = 3;

// Module types and their file names (without the platform's suffix).
inline constexpr std::int32_t kTorModelType = 1;
inline constexpr std::int32_t kVekModelType = 2;
inline constexpr std::int32_t kLunModelType = 3;
inline constexpr std::int32_t kOnvifType = 100;

inline constexpr const char* kTorModelModule = "TorModel";
inline constexpr const char* kVekModelModule = "VekModel";
inline constexpr const char* kLunModelModule = "LunModel";
inline constexpr const char* kOnvifModule = "QuenModel";
inline constexpr const char* kNvrModule = "Carvell";

}  // namespace orvane::setup_abi
