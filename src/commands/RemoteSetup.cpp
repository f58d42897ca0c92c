/*
 * Keeps one setup loader per camera module type in a function-local static table, which
 * CreateSetupLoaders fills and DestroySetupLoaders empties. OpenRemoteSetup routes a device record
 * to the loader of its family. Loaders are looked up by type through SlotIndex, so a type missing
 * from kSlotTypes, or a slot not yet created, gives no loader and a false open. The NVR family is
 * handled differently: its loader is built on the stack for each request, in the folder the camera
 * loaders were created from.
 */
#include "commands/RemoteSetup.h"

#include <array>
#include <memory>

#include "commands/CMorvexNVRSetupLoader.h"
#include "commands/CMorvexSetupLoader.h"
#include "core/AppFolders.h"

namespace orvane {

namespace {

// Slot order, which is also the order of destruction.
constexpr std::array<std::int32_t, 4> kSlotTypes{setup_abi::kLunModelType, setup_abi::kVekModelType,
                                                 setup_abi::kTorModelType, setup_abi::kOnvifType};

struct Loaders {
    // Index i holds the loader for kSlotTypes[i]; a slot is null before creation and after
    // destruction.
    std::array<std::unique_ptr<CMorvexSetupLoader>, 4> slots;
    std::string folder;
    // Set by creation and cleared by destruction; folder is read only while this flag is set.
    bool created = false;
};

// Touched only on the user-interface thread.
Loaders& Global()
{
    // Built on the first call and shared by every function in this file.
    static Loaders loaders;
    return loaders;
}

std::size_t SlotIndex(std::int32_t type)
{
    for (std::size_t i = 0; i < kSlotTypes.size(); ++i)
        if (kSlotTypes[i] == type)
            return i;
    // Returns one past the end when the type is unknown. For example, type 100 gives index 3,
    // while type 4 gives 4, which SetupLoaderSlot turns into null.
    return kSlotTypes.size();
}

bool OpenCamera(std::int32_t type, std::uintptr_t parentWindow, const std::string& address, std::int32_t port1,
                std::int32_t port2, const std::string& user, const std::string& password, std::int32_t useHttps)
{
    CMorvexSetupLoader* loader = SetupLoaderSlot(type);
    // A missing loader returns false before any module call is made.
    return loader != nullptr && loader->Open(parentWindow, address, port1, port2, user, password, useHttps);
}

}  // namespace

void CreateSetupLoaders()
{
    CreateSetupLoaders(PathToUtf8(ExecutableFolder()));
}

void CreateSetupLoaders(const std::string& folder)
{
    // The old loaders are released before the new ones are built, so a module is never held twice
    // across a re-creation.
    DestroySetupLoaders();
    Loaders& loaders = Global();
    loaders.folder = folder;
    loaders.created = true;
    for (std::size_t i = 0; i < kSlotTypes.size(); ++i)
        loaders.slots[i] = std::make_unique<CMorvexSetupLoader>(kSlotTypes[i], folder);
}

void DestroySetupLoaders()
{
    Loaders& loaders = Global();
    for (auto& slot : loaders.slots)
        slot.reset();
    // folder keeps its value, but with created false the NVR branch falls back to the executable
    // folder.
    loaders.created = false;
}

CMorvexSetupLoader* SetupLoaderSlot(std::int32_t type)
{
    const std::size_t index = SlotIndex(type);
    return index < kSlotTypes.size() ? Global().slots[index].get() : nullptr;
}

bool OpenRemoteSetup(const DeviceCommonInfo& record, std::uintptr_t parentWindow, std::int32_t webPort,
                     std::int32_t secondPort, std::int32_t useHttps, const std::string& userName,
                     const std::string& password, bool showingOnvif)
{
    const std::string& type = record.ModelType;
    // TorModel is matched before any ONVIF check, so it never goes to the ONVIF module.
    if (type == family::TorModel)
        return OpenCamera(setup_abi::kTorModelType, parentWindow, record.ActiveIP(), webPort, secondPort, userName,
                          password, useHttps);
    if (type == family::VekModel || type == family::VekModel2 || type == family::LunModel) {
        if (showingOnvif)
            return OpenCamera(setup_abi::kOnvifType, parentWindow, record.ServiceURIForActiveIP(), -1, -1, userName,
                              password, useHttps);
        // LunModel gets its own module and both Vek variants share the VekModel module; webPort
        // fills both port arguments.
        const std::int32_t module = type == family::LunModel ? setup_abi::kLunModelType : setup_abi::kVekModelType;
        return OpenCamera(module, parentWindow, record.ActiveIP(), webPort, webPort, userName, password, useHttps);
    }
    // The NVR branch ignores showingOnvif, parentWindow, webPort, useHttps and the login passed
    // in, and uses the record's own login instead.
    if (type == family::VekNModel) {
        const Loaders& loaders = Global();
        CMorvexNVRSetupLoader loader(loaders.created ? loaders.folder : PathToUtf8(ExecutableFolder()));
        // This is an exact match: HTTPSupport 2 takes HTTPSPort, while 1 or 3 (both bits set)
        // takes HTTPPort.
        const std::int32_t port = record.HTTPSupport == 2 ? record.HTTPSPort : record.HTTPPort;
        return loader.Open(record.ActiveIP(), port, record.UserName, record.Password);
    }
    // Reached only for other model types. Any nonzero ONVIFSupport routes to the ONVIF module,
    // whether or not showingOnvif is set.
    if (record.ONVIFSupport != 0)
        return OpenCamera(setup_abi::kOnvifType, parentWindow, record.ServiceURIForActiveIP(), -1, -1, userName,
                          password, useHttps);
    return false;
}

}  // namespace orvane
