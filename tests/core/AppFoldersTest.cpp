/*
 * Checks where the per-user data folder and the executable are found, by setting and restoring
 * environment variables and comparing against the kernel's link to the running binary.
 */
#include "core/AppFolders.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(UserDataFolder, FollowsXdgDataHomeThenHome)
{
    // The old values are copied into strings before setenv can overwrite the memory getenv
    // returned, and are put back at the end so later tests see the same environment.
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/data/u1", 1);
    ::setenv("HOME", "/home/u1", 1);
    EXPECT_EQ(UserDataFolder(), fs::path("/data/u1/Orvane"));
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    // A relative XDG_DATA_HOME is skipped, so the folder falls back to HOME plus .local/share.
    EXPECT_EQ(UserDataFolder(), fs::path("/home/u1/.local/share/Orvane"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(UserDataFolder(), fs::path());

    if (savedXdg)
        ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (savedHome)
        ::setenv("HOME", home.c_str(), 1);
}

TEST(ExecutableFolder, IsWhereTheRunningProgramLies)
{
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(ExecutableFolder(), exe.parent_path());
    EXPECT_EQ(ExecutableFileName(), exe.filename().string());
    EXPECT_EQ(PathToUtf8(fs::path(u8"/tmp/caf\u00e9")), "/tmp/caf\xc3\xa9");
}

}  // namespace
}  // namespace orvane
