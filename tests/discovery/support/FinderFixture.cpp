/*
 * Builds each test's DeviceFinder over the fixture's own database, with a fake search library
 * whose calls all succeed and send nothing, and a scripted hardware-address look-up. The look-up
 * logs every record it is asked for under askedLock, then refuses a wrong password before `answer`
 * is consulted. SetUp starts a maker search, which must succeed, and TearDown stops it before the
 * finder is destroyed.
 */
#include "support/FinderFixture.h"

#include "TestFiles.h"

namespace orvane::test {

SearchLibraryApi FinderFixture::FakeLibrary(SearchHandle handle)
{
    SearchLibraryApi api;
    // Every initialize hands back the handle given here, 1 by default.
    api.initialize = [handle] { return handle; };
    api.destroy = [](SearchHandle) { return 0; };
    api.start = [](SearchHandle, std::uint32_t, SearchReplyCallback, int, void*) { return 0; };
    api.stop = [](SearchHandle) { return 0; };
    return api;
}

DeviceFinderOptions FinderFixture::Options()
{
    DeviceFinderOptions options;
    options.modelListPath = ModelListPath();
    options.library = FakeLibrary();
    options.askHardwareAddress = [this](const DeviceCommonInfo& record) -> HardwareAddressAnswer {
        {
            std::lock_guard guard(askedLock);
            asked.push_back(record);
        }
        // With a password set and not matching, the reply carries no address and both flags true,
        // and `answer` is never called.
        if (password && record.Password != *password)
            return {std::nullopt, true, true};
        // With no `answer` set, no address comes back, so `answered` is false.
        std::optional<std::string> address = answer ? answer(record) : std::nullopt;
        const bool answered = address.has_value();
        return {std::move(address), false, answered};
    };
    options.siteLogins = [this] { return siteLogins; };
    options.lookupRefused = [this](const DeviceCommonInfo&) { ++lookupsRefused; };
    return options;
}

void FinderFixture::SetUp()
{
    finder = std::make_unique<DeviceFinder>(&database, Options());
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolMaker));
}

void FinderFixture::TearDown()
{
    // SetUp may have failed before `finder` was made.
    if (finder)
        finder->StopSearch();
    finder.reset();
}

bool FinderFixture::Settled() const
{
    return finder->WaitUntilIdle(std::chrono::seconds(10));
}

DeviceList FinderFixture::Devices() const
{
    DeviceList list;
    database.CopyAll(list);
    return list;
}

std::optional<DeviceCommonInfo> FinderFixture::DeviceWithMac(const std::string& mac) const
{
    // Searches a fresh copy of the database and returns the first record whose MAC matches
    // regardless of case.
    for (const DeviceCommonInfo& record : Devices())
        if (EqualsIgnoreCase(record.MAC, mac))
            return record;
    return std::nullopt;
}

}  // namespace orvane::test
