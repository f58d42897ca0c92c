#pragma once

// A device finder on a fake search library (nothing is sent), searching, over its own
// database and the shipped model list, with a scripted hardware-address look-up.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/DeviceCommonInfo.h"
#include "core/DeviceInfoDB.h"
#include "discovery/DeviceFinder.h"

namespace orvane::test {

class FinderFixture : public ::testing::Test {
protected:
    // The library calls every finder of these tests makes; the last Start's callback is kept.
    static SearchLibraryApi FakeLibrary(SearchHandle handle = 1);
    DeviceFinderOptions Options();
    void SetUp() override;
    void TearDown() override;

    // Waits until every queued reply and hardware-address look-up is done; false after
    // ten seconds.
    bool Settled() const;
    // Every stored record, in database order.
    DeviceList Devices() const;
    std::optional<DeviceCommonInfo> DeviceWithMac(const std::string& mac) const;

    DeviceInfoDB database;
    std::unique_ptr<DeviceFinder> finder;
    // What the look-up answers; records every record it was asked for. With `password`
    // set, a look-up with another password is refused and `answer` is not asked.
    std::function<std::optional<std::string>(const DeviceCommonInfo&)> answer;
    std::optional<std::string> password;
    // The site's logins the look-up tries after a device's own.
    std::vector<LookupLogin> siteLogins;
    std::atomic<int> lookupsRefused{0};  // devices that refused every login their look-up offered
    std::mutex askedLock;
    std::vector<DeviceCommonInfo> asked;
};

}  // namespace orvane::test
