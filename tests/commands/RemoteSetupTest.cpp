// The setup module loaders against stand-in modules built by these tests (see
// support/TestSetupModule.cpp): one full set under the real module names, and a
// folder of broken ones.

#include "commands/RemoteSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "commands/CMorvexNVRSetupLoader.h"
#include "commands/CMorvexSetupLoader.h"
#include "commands/SharedModule.h"
#include "core/AppFolders.h"
#include "support/CommandFakes.h"

namespace orvane {
namespace {

// The build supplies this folder. `complete` holds working modules under the real names, and
// `broken` holds a TorModel built without "OpenDeviceSetupW" and a VekModel whose
// "CreateDeviceSetup" returns 0.
const std::string kModules = ORVANE_TEST_SETUP_MODULES;
const std::string kComplete = kModules + "/complete";
const std::string kBroken = kModules + "/broken";
// The four per-type module names come first, then Carvell, which is the NVR module according to
// the ModulePath test below.
const std::vector<std::string> kNames{"TorModel", "VekModel", "LunModel", "QuenModel", "Carvell"};

// The call log of one stand-in module. Holding the module loaded keeps its log alive
// while a loader loads and unloads it.
class ModuleLog {
public:
    // Opens the same file the loader will open, then looks up the three exported log functions. If
    // a lookup finds nothing, Calls and Clear treat that as an empty log.
    explicit ModuleLog(const std::string& path)
    {
        EXPECT_TRUE(module_.Open(path)) << module_.Error();
        count_ = module_.Entry<int (*)()>("TestSetupModule_CallCount");
        call_ = module_.Entry<const char* (*)(int)>("TestSetupModule_Call");
        clear_ = module_.Entry<void (*)()>("TestSetupModule_Clear");
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        // count_ is read again on every pass. A null count_ ends the loop at once and gives an
        // empty list.
        for (int i = 0; count_ != nullptr && i < count_(); ++i)
            calls.emplace_back(call_(i));
        return calls;
    }
    void Clear() const
    {
        if (clear_ != nullptr)
            clear_();
    }

private:
    SharedModule module_;
    int (*count_)() = nullptr;
    const char* (*call_)(int) = nullptr;
    void (*clear_)() = nullptr;
};

class RemoteSetupTest : public ::testing::Test {
protected:
    // A log is opened and cleared for all five modules before any loader runs, so each test starts
    // from an empty log whatever an earlier load left behind.
    void SetUp() override
    {
        for (const std::string& name : kNames) {
            logs.emplace(name, std::make_unique<ModuleLog>(JoinPath(kComplete, SharedLibraryFileName(name))));
            logs.at(name)->Clear();
        }
    }
    // Destroying the loaders here means every test starts with empty slots, which the "Nothing
    // created yet" step of the last test relies on.
    void TearDown() override { DestroySetupLoaders(); }

    // Every module's calls since the last look, by module.
    std::map<std::string, std::vector<std::string>> TakeCalls()
    {
        std::map<std::string, std::vector<std::string>> calls;
        for (const auto& [name, log] : logs) {
            // Only modules with calls get a key. An empty map therefore means no module was
            // called, and size() counts the modules that were. Clearing after the read makes the
            // next call see only newer lines.
            if (!log->Calls().empty())
                calls[name] = log->Calls();
            log->Clear();
        }
        return calls;
    }

    // Keyed and ordered by module name. When exactly one module was called, calls.begin() in the
    // routing test is that module.
    std::map<std::string, std::unique_ptr<ModuleLog>> logs;
};

TEST_F(RemoteSetupTest, ModulesAreNamedAfterTheirTypeInTheExecutablesFolder)
{
    EXPECT_EQ(std::filesystem::canonical(ExecutableFolder()),
              std::filesystem::canonical(std::filesystem::path(ORVANE_BINARY_DIR) / "bin"));
    // Types 1, 2, 3 and 100 map to their module file in the given folder. Type 4, like any type
    // not listed, gives an empty path.
    EXPECT_EQ(CMorvexSetupLoader::ModulePath(1, "/opt/orvane"), "/opt/orvane/" + SharedLibraryFileName("TorModel"));
    EXPECT_EQ(CMorvexSetupLoader::ModulePath(2, "/x"), "/x/" + SharedLibraryFileName("VekModel"));
    EXPECT_EQ(CMorvexSetupLoader::ModulePath(3, "/x"), "/x/" + SharedLibraryFileName("LunModel"));
    EXPECT_EQ(CMorvexSetupLoader::ModulePath(100, "/x"), "/x/" + SharedLibraryFileName("QuenModel"));
    EXPECT_EQ(CMorvexSetupLoader::ModulePath(4, "/x"), "");
    EXPECT_EQ(CMorvexNVRSetupLoader::ModulePath("/x"), "/x/" + SharedLibraryFileName("Carvell"));
}

TEST_F(RemoteSetupTest, LoadersKeepOneSessionEachUntilTheyAreDestroyed)
{
    // Creation loads the four per-type modules, and each one calls CreateDeviceSetup once. The
    // session that the module logs must equal the one the loader keeps.
    CreateSetupLoaders(kComplete);
    std::map<std::string, std::vector<std::string>> calls = TakeCalls();
    EXPECT_EQ(calls.size(), 4u);  // the NVR module is loaded only for a request
    for (const auto& [type, name] :
         std::map<int, std::string>{{1, "TorModel"}, {2, "VekModel"}, {3, "LunModel"}, {100, "QuenModel"}}) {
        CMorvexSetupLoader* loader = SetupLoaderSlot(type);
        ASSERT_NE(loader, nullptr) << type;
        EXPECT_TRUE(loader->IsLoaded());
        EXPECT_EQ(calls[name],
                  std::vector<std::string>{name + " CreateDeviceSetup -> " + std::to_string(loader->Session())});
    }
    // The sessions are read before destruction because afterwards every slot is null.
    std::map<int, int> sessions;
    for (int type : {1, 2, 3, 100})
        sessions[type] = SetupLoaderSlot(type)->Session();

    DestroySetupLoaders();
    calls = TakeCalls();
    // Destruction hands each module back the session it created, and then empties every slot.
    EXPECT_EQ(calls["TorModel"],
              std::vector<std::string>{"TorModel DestroyDeviceSetup " + std::to_string(sessions[1])});
    EXPECT_EQ(calls["QuenModel"],
              std::vector<std::string>{"QuenModel DestroyDeviceSetup " + std::to_string(sessions[100])});
    for (int type : {1, 2, 3, 100})
        EXPECT_EQ(SetupLoaderSlot(type), nullptr);
    // A type that never had a slot also gives null.
    EXPECT_EQ(SetupLoaderSlot(7), nullptr);
}

// One routing case. `call` holds the OpenDeviceSetupW fields after the session: type, parent,
// address, port1, port2, user, password, useHttps and the two reserved values.
struct RouteCase {
    const char* what;
    std::string modelType;
    std::uint32_t onvifSupport;
    std::uint32_t httpSupport;
    bool showingOnvif;
    std::string module;  // empty: nothing is opened
    std::string call;    // the open call after the module name and the session
};

TEST_F(RemoteSetupTest, EachFamilyGoesToItsModuleWithItsAddressAndPorts)
{
    const std::string service = "http://10.0.0.9:8000/onvif/device_service";
    // TorModel keeps its own module even from the ONVIF node. VekModel and LunModel switch to
    // QuenModel when shown as ONVIF. ONVIF without a known family goes to QuenModel. Matching is
    // case-sensitive. Worked example for "tor": parent 77 and ports 8080/554 arrive unchanged,
    // while VekModel gets 8080 twice and QuenModel gets -1 -1.
    const RouteCase cases[] = {
        {"tor", "TorModel", 0, 1, false, "TorModel", "1 77 10.0.0.9 8080 554 user pw 0 0 0"},
        {"tor from ONVIF node", "TorModel", 1, 1, true, "TorModel", "1 77 10.0.0.9 8080 554 user pw 0 0 0"},
        {"vek", "VekModel", 0, 1, false, "VekModel", "2 77 10.0.0.9 8080 8080 user pw 0 0 0"},
        {"vek2", "VekModel2", 1, 1, false, "VekModel", "2 77 10.0.0.9 8080 8080 user pw 0 0 0"},
        {"vek from ONVIF node", "VekModel", 1, 1, true, "QuenModel", "100 77 " + service + " -1 -1 user pw 0 0 0"},
        {"lun", "LunModel", 1, 1, false, "LunModel", "3 77 10.0.0.9 8080 8080 user pw 0 0 0"},
        {"lun from ONVIF node", "LunModel", 1, 1, true, "QuenModel", "100 77 " + service + " -1 -1 user pw 0 0 0"},
        {"other ONVIF", "", 1, 1, false, "QuenModel", "100 77 " + service + " -1 -1 user pw 0 0 0"},
        {"other ONVIF, unknown type", "Foo", 1, 1, true, "QuenModel", "100 77 " + service + " -1 -1 user pw 0 0 0"},
        {"neither", "", 0, 1, false, "", ""},
        {"case differs", "tormodel", 0, 1, false, "", ""},
    };
    CreateSetupLoaders(kComplete);
    // Drops the CreateDeviceSetup lines from loading, so each case sees only its own open call.
    TakeCalls();
    for (const RouteCase& c : cases) {
        DeviceCommonInfo record = test::MakerCamera("02:A7:F1:00:00:09", "10.0.0.9");
        record.ModelType = c.modelType;
        record.ONVIFSupport = c.onvifSupport;
        record.ONVIFServiceURI = "http://10.0.0.1:8000/onvif/device_service";  // rebuilt on the active address
        record.HTTPSupport = c.httpSupport;
        const bool opened = OpenRemoteSetup(record, 77, 8080, 554, 0, "user", "pw", c.showingOnvif);
        const auto calls = TakeCalls();
        if (c.module.empty()) {
            EXPECT_FALSE(opened) << c.what;
            EXPECT_TRUE(calls.empty()) << c.what;
            continue;
        }
        EXPECT_TRUE(opened) << c.what;
        ASSERT_EQ(calls.size(), 1u) << c.what;
        // Turns the expected module name back into its slot type, so the test can read the session
        // that module was given.
        const int type = c.module == "TorModel" ? 1 : c.module == "VekModel" ? 2 : c.module == "LunModel" ? 3 : 100;
        EXPECT_EQ(calls.begin()->first, c.module) << c.what;
        EXPECT_EQ(calls.begin()->second,
                  std::vector<std::string>{c.module + " OpenDeviceSetupW " +
                                           std::to_string(SetupLoaderSlot(type)->Session()) + " " + c.call})
            << c.what;
    }
}

TEST_F(RemoteSetupTest, TheNvrModuleIsLoadedForOneRequestOnItsWebPort)
{
    struct Case {
        std::uint32_t httpSupport;
        int port;
    };
    CreateSetupLoaders(kComplete);
    // The port is chosen from HTTPSupport. Values 3 and 1 give the record's HTTPPort 80, and 2
    // gives its HTTPSPort 443, as set by MakerCamera.
    for (const Case& c : {Case{3, 80}, Case{1, 80}, Case{2, 443}}) {
        SCOPED_TRACE("HTTPSupport " + std::to_string(c.httpSupport));
        // Drops the calls left over from loading or from the previous pass.
        TakeCalls();
        DeviceCommonInfo record = test::MakerCamera("02:A7:F1:00:00:09", "10.0.0.9");
        record.ModelType = "VekNModel";
        record.HTTPSupport = c.httpSupport;
        record.UserName = "nvradmin";
        record.Password = "nvrpass";
        // The NVR module gets the record's own login, not the one passed.
        EXPECT_TRUE(OpenRemoteSetup(record, 77, 8080, 554, 1, "user", "pw", false));
        const auto calls = TakeCalls();
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<std::string>& nvr = calls.at("Carvell");
        ASSERT_EQ(nvr.size(), 5u);
        // The session numbers are taken from the last word of the create lines. The fixture keeps
        // Carvell loaded, so its counter goes on rising from pass to pass and fixed numbers would
        // not match.
        const std::string setup = nvr[0].substr(nvr[0].rfind(' ') + 1);
        const std::string wizard = nvr[1].substr(nvr[1].rfind(' ') + 1);
        // The order checked is create, wizard create, open, delete, wizard delete. The whole NVR
        // session lives inside one request. "callback=1" means the callback passed by
        // OpenRemoteSetup answered 1.
        EXPECT_EQ(nvr[0], "Carvell RST_Create 3 -> " + setup);
        EXPECT_EQ(nvr[1], "Carvell RST_WizCreate 3 -> " + wizard);
        EXPECT_EQ(nvr[2], "Carvell RST_Open " + setup + " 10.0.0.9 " + std::to_string(c.port) +
                              " nvradmin nvrpass callback=1 0");
        EXPECT_EQ(nvr[3], "Carvell RST_Delete " + setup);
        EXPECT_EQ(nvr[4], "Carvell RST_WizDelete " + wizard);
    }
}

TEST_F(RemoteSetupTest, MissingModulesEntryPointsOrSessionsMakeRequestsDoNothing)
{
    // Nothing created yet.
    DeviceCommonInfo tor = test::MakerCamera("02:A7:F1:00:00:09", "10.0.0.9");
    tor.ModelType = "TorModel";
    // There is no slot yet, so the request fails without loading anything.
    EXPECT_FALSE(OpenRemoteSetup(tor, 0, 80, 554, 0, "u", "p", false));

    // A folder without modules: inert loaders, no NVR module either.
    CreateSetupLoaders(kModules + "/nowhere");
    // A folder with no modules still fills all four slots, but every loader is unloaded and holds
    // session 0.
    for (int type : {1, 2, 3, 100}) {
        ASSERT_NE(SetupLoaderSlot(type), nullptr);
        EXPECT_FALSE(SetupLoaderSlot(type)->IsLoaded());
        EXPECT_EQ(SetupLoaderSlot(type)->Session(), 0);
    }
    EXPECT_FALSE(OpenRemoteSetup(tor, 0, 80, 554, 0, "u", "p", false));
    DeviceCommonInfo nvr = tor;
    nvr.ModelType = "VekNModel";
    EXPECT_FALSE(OpenRemoteSetup(nvr, 0, 80, 554, 0, "u", "p", false));
    EXPECT_TRUE(TakeCalls().empty());

    // A TorModel module without "OpenDeviceSetupW" and a VekModel module that makes
    // no session: both load, neither is opened, only the real session is destroyed.
    ModuleLog torLog(JoinPath(kBroken, SharedLibraryFileName("TorModel")));
    ModuleLog vekLog(JoinPath(kBroken, SharedLibraryFileName("VekModel")));
    torLog.Clear();
    vekLog.Clear();
    CreateSetupLoaders(kBroken);
    EXPECT_TRUE(SetupLoaderSlot(1)->IsLoaded());
    EXPECT_NE(SetupLoaderSlot(1)->Session(), 0);
    EXPECT_TRUE(SetupLoaderSlot(2)->IsLoaded());
    EXPECT_EQ(SetupLoaderSlot(2)->Session(), 0);
    // Tor fails because its open entry is missing, even though its session is valid. Vek fails
    // because its session is 0.
    EXPECT_FALSE(OpenRemoteSetup(tor, 0, 80, 554, 0, "u", "p", false));
    DeviceCommonInfo vek = tor;
    vek.ModelType = "VekModel";
    EXPECT_FALSE(OpenRemoteSetup(vek, 0, 80, 554, 0, "u", "p", false));
    const int torSession = SetupLoaderSlot(1)->Session();
    DestroySetupLoaders();
    EXPECT_EQ(torLog.Calls(), (std::vector<std::string>{"TorModel CreateDeviceSetup -> " + std::to_string(torSession),
                                                        "TorModel DestroyDeviceSetup " + std::to_string(torSession)}));
    // Vek logs no DestroyDeviceSetup line, so a zero session is never handed back.
    EXPECT_EQ(vekLog.Calls(), std::vector<std::string>{"VekModel CreateDeviceSetup -> 0"});
}

}  // namespace
}  // namespace orvane
