// A generated site the way installers meet it: most of the other makers' cameras have a
// password of their own, and some do not name their hardware address in WS-Discovery.
// Every device is listed; those cameras show " Need Login"; logging in with their
// password brings each to " Connected" with its real hardware address, model and
// firmware, and later searches keep one record per device.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "FaultNetwork.h"
#include "core/Settings.h"
#include "devsim/ModelList.h"
#include "devsim/NetworkGenerator.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The record of `spec`: by hardware address, or, while that is not known, by address.
std::optional<DeviceCommonInfo> RecordOf(const DeviceList& records, const devsim::DeviceSpec& spec)
{
    for (const DeviceCommonInfo& record : records)
        if (EqualsIgnoreCase(record.MAC, spec.mac))
            return record;
    for (const DeviceCommonInfo& record : records)
        if (record.MAC.empty() && record.Address(DeviceCommonInfo::IP) == spec.factory.ip)
            return record;
    return std::nullopt;
}

TEST(SiteMix, CamerasWithTheirOwnLoginAreListedAndLogInConnectsThem)
{
    devsim::GeneratorOptions generator;
    generator.count = 40;
    generator.seed = 18;
    generator.base = test::Block(0).Base();
    generator.faults = false;
    std::string error;
    generator.models = devsim::LoadModelList(test::ModelListPath(), error);
    std::vector<devsim::DeviceSpec> devices = devsim::GenerateNetwork(generator);

    const std::string defaultPassword = std::string(kFactoryPassword);
    std::vector<const devsim::DeviceSpec*> ownLogin;
    int withoutScope = 0;
    for (const devsim::DeviceSpec& spec : devices)
        if (spec.kind == devsim::DeviceKind::Onvif && spec.factory.password != defaultPassword) {
            ownLogin.push_back(&spec);
            withoutScope += spec.wsdMacScope ? 0 : 1;
        }
    ASSERT_GE(ownLogin.size(), 2u) << "the seed must give cameras with their own login";
    ASSERT_GE(withoutScope, 1) << "and one that names no hardware address";

    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const SearchReach targets = test::ReachOf(test::TargetsFor(devices));
    faults::Application app(targets, std::chrono::milliseconds(300));
    app.StartDiscovery();

    // What another maker's camera ends with before anyone logs in: " Connected" with the
    // default login, " Need Login" with a login of its own. (The maker's devices are
    // only counted here; their checks are tested elsewhere.)
    const auto expectedBefore = [&](const devsim::DeviceSpec& spec) {
        return spec.factory.password == defaultPassword ? DeviceStatus::Connected : DeviceStatus::NeedLogin;
    };
    const auto settled = [&](const std::function<DeviceStatus(const devsim::DeviceSpec&)>& expected) {
        DeviceList records;
        app.database.CopyAll(records);
        if (records.size() != devices.size())
            return false;
        for (const devsim::DeviceSpec& spec : devices) {
            const auto record = RecordOf(records, spec);
            if (!record || (spec.kind == devsim::DeviceKind::Onvif && record->CheckStatus != expected(spec)))
                return false;
        }
        return true;
    };
    const bool listed = test::WaitUntil([&] { return settled(expectedBefore); }, 90s);
    DeviceList records;
    app.database.CopyAll(records);
    EXPECT_EQ(records.size(), devices.size());
    for (const devsim::DeviceSpec& spec : devices) {
        const auto record = RecordOf(records, spec);
        ASSERT_TRUE(record) << spec.mac << " at " << spec.factory.ip << " was not listed";
        if (spec.kind == devsim::DeviceKind::Onvif) {
            EXPECT_EQ(static_cast<int>(record->CheckStatus), static_cast<int>(expectedBefore(spec)))
                << spec.mac << " " << StatusText(record->CheckStatus);
        }
    }
    ASSERT_TRUE(listed);
    for (const devsim::DeviceSpec* spec : ownLogin) {
        if (!spec->wsdMacScope) {
            EXPECT_EQ(RecordOf(records, *spec)->MAC, "") << "its hardware address cannot be known yet";
        }
    }

    // Log In, as the command does: the stored record gets the camera's login.
    for (const devsim::DeviceSpec* spec : ownLogin) {
        DeviceCommonInfo stored = *RecordOf(records, *spec);
        stored.SetUserName(spec->factory.user);
        stored.SetPassword(spec->factory.password);
        ASSERT_TRUE(app.database.UpdateDevice(stored));
    }
    const auto expectedAfter = [](const devsim::DeviceSpec&) { return DeviceStatus::Connected; };
    EXPECT_TRUE(test::WaitUntil([&] { return settled(expectedAfter); }, 60s));
    app.database.CopyAll(records);
    for (const devsim::DeviceSpec* spec : ownLogin) {
        const auto record = RecordOf(records, *spec);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->MAC, spec->mac);
        EXPECT_EQ(record->ModelName, spec->model);
        EXPECT_EQ(record->FirmwareVersion, spec->firmware);
        EXPECT_EQ(record->CheckStatus, DeviceStatus::Connected);
    }

    // Two more searches: still one record per device, every camera still logged in.
    for (int search = 0; search < 2; ++search) {
        app.finder->StopSearch();
        ASSERT_TRUE(app.finder->StartSearch(kSearchProtocolMaker));
        ASSERT_TRUE(app.finder->StartSearch(kSearchProtocolOnvif));
        std::this_thread::sleep_for(2s);
        EXPECT_TRUE(app.finder->WaitUntilIdle(30s));
    }
    EXPECT_TRUE(test::WaitUntil([&] { return settled(expectedAfter); }, 60s));
    app.database.CopyAll(records);
    EXPECT_EQ(records.size(), devices.size());
    std::set<std::string> macs;
    for (const DeviceCommonInfo& record : records)
        EXPECT_TRUE(macs.insert(record.MAC).second) << "two records of " << record.MAC;
    for (const devsim::DeviceSpec& spec : devices)
        EXPECT_TRUE(macs.count(spec.mac)) << spec.mac;
    app.Exit();
}

}  // namespace
}  // namespace orvane
