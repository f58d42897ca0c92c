/*
 * Tests ChooseDumpFolder's fallback order: the machine-wide base, under which it creates
 * Orvane/Dump; then the executable folder, used only if it already exists; then the user base,
 * under which it creates Dump. An empty path comes back when none works.
 */
#include "crash/DumpFolder.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

class DumpFolderChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's. The plain file created below makes any path beneath it
        // impossible to create.
        char pattern[] = "/tmp/orvane-folders-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "machine");
        fs::create_directories(root_ / "exe");
        std::ofstream(root_ / "file") << "in the way";
    }
    void TearDown() override { fs::remove_all(root_); }

    // A folder that cannot be created whatever our rights: a file is in the way.
    fs::path Blocked() const { return root_ / "file" / "below"; }

    fs::path root_;
};

TEST_F(DumpFolderChoice, PrefersTheMachineWideFolderAndCreatesItsParents)
{
    const fs::path chosen = ChooseDumpFolder(root_ / "machine", root_ / "exe", root_ / "user");
    EXPECT_EQ(chosen, root_ / "machine" / "Orvane" / "Dump");
    EXPECT_TRUE(fs::is_directory(chosen));
}

TEST_F(DumpFolderChoice, FallsBackToTheExecutableFolderThenToTheUserFolder)
{
    // The executable folder is returned as given, with nothing appended.
    EXPECT_EQ(ChooseDumpFolder(Blocked(), root_ / "exe", root_ / "user"), root_ / "exe");

    const fs::path own = ChooseDumpFolder(Blocked(), root_ / "no-such-exe-folder", root_ / "user");
    EXPECT_EQ(own, root_ / "user" / "Dump");
    EXPECT_TRUE(fs::is_directory(own));

    // A plain file in place of the executable folder is refused, and with every choice failing the
    // result is empty.
    EXPECT_EQ(ChooseDumpFolder(Blocked(), root_ / "file", Blocked()), fs::path());
}

}  // namespace
}  // namespace orvane
