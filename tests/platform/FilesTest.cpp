/*
 * Checks the platform file helpers: exclusive create, flush to disk, a replacing move and a write
 * probe, all inside a fresh temporary folder for each test. It also compares the owner-only access
 * check against permissions set by hand, and checks the process information queries. Restrict and
 * KeepsAccessLists set and verify permissions through the native access-list API on Windows and
 * through mode bits elsewhere.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/PrivateFile.h"
#include "platform/ProcessInfo.h"

#if defined(_WIN32)
#include <windows.h>
#include <aclapi.h>
#endif

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Combining the process id and the test name keeps parallel runs and separate tests out of
        // each other's folders; remove_all clears anything a crashed earlier run left behind.
        folder_ = fs::temp_directory_path() / ("orvane-files-" + std::to_string(ProcessId()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload keeps teardown from throwing when removal fails.
        fs::remove_all(folder_, ignored);
    }
    static std::string Read(const fs::path& path)
    {
        // Binary mode, so the comparison sees the stored bytes with no newline translation.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

// The write-beside-and-replace sequence: an exclusive create refuses a name in use,
// bytes go out as given (no "\r" added before "\n"), and the replace takes the place
// of a file already there.
TEST_F(FilesTest, ExclusiveCreateBinaryWriteAndReplace)
{
    const fs::path target = folder_ / "report.csv";
    const fs::path fresh = folder_ / "report.csv.tmp";
    std::ofstream(target, std::ios::binary) << "old";

    int error = 0;
    // The target already exists, so the exclusive create must fail and report EEXIST through
    // error.
    EXPECT_EQ(CreateExclusive(target, error), nullptr);
    EXPECT_EQ(error, EEXIST);
    std::FILE* file = CreateExclusive(fresh, error);
    ASSERT_NE(file, nullptr) << error;
    constexpr char kBytes[] = "a;b\r\nc\n\0\x1A end";  // a NUL and Ctrl-Z as well
    // sizeof counts the literal's terminating NUL. Subtracting 1 keeps the embedded NUL but drops
    // the terminator, giving 13 bytes.
    const std::string bytes(kBytes, sizeof kBytes - 1);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    EXPECT_TRUE(FlushToDisk(file));
    EXPECT_EQ(std::fclose(file), 0);

    std::error_code replaced;
    EXPECT_TRUE(MoveReplacing(fresh, target, replaced)) << replaced.message();
    EXPECT_EQ(Read(target), bytes);
    EXPECT_FALSE(fs::exists(fresh));
    // The source is gone after the first move, so a second move must fail and set the error code.
    EXPECT_FALSE(MoveReplacing(fresh, target, replaced));
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(CanWriteIn(folder_));
    // The first listed entry must be the target, so the probe file CanWriteIn made has been
    // removed.
    EXPECT_EQ(fs::directory_iterator(folder_)->path(), target) << "a probe file was left behind";
}

#if defined(_WIN32)
// Gives the file an access list of its own: the owner alone, or the owner and everybody.
void Restrict(const fs::path& path, bool everybody)
{
    // The first entry gives the owner full access and the second gives everybody read access; a
    // count of 1 below uses the owner entry alone. PROTECTED_DACL keeps entries inherited from the
    // folder out, so the list holds exactly these.
    EXPLICIT_ACCESSW entries[2] = {};
    wchar_t owner[] = L"CURRENT_USER";
    wchar_t world[] = L"EVERYONE";
    BuildExplicitAccessWithNameW(&entries[0], owner, GENERIC_ALL, SET_ACCESS, NO_INHERITANCE);
    BuildExplicitAccessWithNameW(&entries[1], world, GENERIC_READ, SET_ACCESS, NO_INHERITANCE);
    PACL list = nullptr;
    ASSERT_EQ(SetEntriesInAclW(everybody ? 2 : 1, entries, nullptr, &list), ERROR_SUCCESS);
    std::wstring name = path.wstring();
    ASSERT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    list, nullptr),
              ERROR_SUCCESS);
    LocalFree(list);
}

// Whether the owner-only list just set is the one the system reports back.
bool KeepsAccessLists(const fs::path& path)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    // A single entry means the owner-only list set by Restrict(path, false) survived as written.
    const bool kept = list != nullptr && list->AceCount == 1;
    LocalFree(descriptor);
    return kept;
}
#else
void Restrict(const fs::path& path, bool everybody)
{
    // The only difference between the two cases is others_read.
    fs::permissions(path, everybody ? fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read
                                    : fs::perms::owner_read | fs::perms::owner_write);
}

bool KeepsAccessLists(const fs::path&)
{
    // Mode bits read back as they were set, so there is nothing to skip here.
    return true;
}
#endif

TEST_F(FilesTest, APrivateFileIsTheOwnersAlone)
{
    const fs::path logins = folder_ / "logins.txt";
    // Missing comes before the file exists; a folder is reported as NotAFile, not as a missing
    // file.
    EXPECT_EQ(WhoMayOpen(logins), FileAccess::Missing);
    EXPECT_EQ(WhoMayOpen(folder_), FileAccess::NotAFile);
    std::ofstream(logins) << "admin:secret\n";
    // The command text returned for restricting the file must name that file.
    EXPECT_NE(OwnerOnlyCommand("logins.txt").find("logins.txt"), std::string::npos);
    Restrict(logins, true);
    EXPECT_EQ(WhoMayOpen(logins), FileAccess::OthersToo);
    Restrict(logins, false);
    // Only the owner-only check is skipped; the OthersToo result above has already been checked.
    if (!KeepsAccessLists(logins))
        GTEST_SKIP() << "the file system keeps no access list of the file's own (Wine derives it from mode bits)";
    EXPECT_EQ(WhoMayOpen(logins), FileAccess::OwnerOnly);
}

TEST(ProcessInfo, NamesTheProcessAndItsUse)
{
    EXPECT_GT(ProcessId(), 0);
    EXPECT_GE(ProcessCpuSeconds(), 0.0);
    EXPECT_GT(PeakResidentKilobytes(), 0);
    const fs::path program = ExecutablePath();
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
    // The executable path must point at this test binary, found by the name it contains.
    EXPECT_NE(program.filename().string().find("orvane_platform_tests"), std::string::npos);
}

}  // namespace
}  // namespace orvane::platform
