/*
 * Runs one real check of a simulated device's record in a fresh database and returns the status
 * the checker wrote back.
 */
#include "CheckedStatus.h"

#include <gtest/gtest.h>

#include "checking/DeviceChecker.h"
#include "core/DeviceInfoDB.h"

#include "Records.h"
#include "TestFiles.h"

namespace orvane::test {

DeviceStatus CheckedStatus(const devsim::Simulator& simulator, const std::string& mac, const std::string& user,
                           const std::string& password)
{
    DeviceCommonInfo record = RecordOf(simulator, mac, user, password);
    // RecordOf marks the record Connected, so resetting it means the returned status can only have
    // come from the checker.
    record.CheckStatus = DeviceStatus::NotChecked;
    DeviceInfoDB database;
    EXPECT_TRUE(database.AddDevice(record));
    DeviceCheckerOptions options;
    options.modelListPath = ModelListPath();
    DeviceChecker checker(&database, nullptr, options);
    checker.RunCheck(record);
    DeviceCommonInfo checked;
    EXPECT_TRUE(database.FindDevice(record, checked));
    return checked.CheckStatus;
}

}  // namespace orvane::test
