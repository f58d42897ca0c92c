/*
 * Makes per-test scratch locations: TempFolder creates a uniquely named folder and removes it
 * recursively when destroyed, while TempPath and ModelListPath only build path strings.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

namespace orvane::test {

TempFolder::TempFolder()
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("orvane-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
}

std::string TempFolder::File(const std::string& name) const
{
    return (path_ / name).string();
}

std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + "orvane-" + std::to_string(getpid()) + "-" + name;
}

std::string ModelListPath()
{
    return std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
}

}  // namespace orvane::test
