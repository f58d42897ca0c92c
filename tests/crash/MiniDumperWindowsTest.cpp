/*
 * Windows counterpart of the crash tests. It spawns the victim for a main-thread crash and a
 * worker-thread crash. Each must end with the access-violation code and leave exactly one file
 * named after the program. That file must start with the MDMP signature, hold the version string
 * and lack the heap-held password. A second test checks that only the first MiniDumper registers,
 * that the folder defaults to the program's own and rejects empty or overlong paths, and where the
 * built dump path goes.
 */
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crash/MiniDumper.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecret = "Pa55-w0rd-never-dumped";

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // The process id and tick count make the folder name unique across runs.
        path_ = fs::temp_directory_path() /
                ("orvane-crash-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()));
        fs::create_directories(path_);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Runs the victim and returns its exit code.
DWORD RunVictim(const fs::path& folder, const std::string& kind)
{
    // The program path and the folder are quoted, since either may contain spaces.
    std::wstring command = L"\"" + fs::path(ORVANE_CRASH_VICTIM).wstring() + L"\" \"" + folder.wstring() + L"\" " +
                           fs::path(kind).wstring() + L" " + fs::path(kSecret).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    // The wait is limited to 60 s, so a hung victim does not stall the suite.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // Both handles from CreateProcessW are closed once the exit code has been read.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A crash on the main thread and on a worker: each leaves one minidump named after the
// program, holding the version but not the password the program kept on its heap, and
// the process ends with the exception's code, as without the dumper.
TEST(WindowsMiniDumper, UnhandledExceptionLeavesAMinidumpAndTheExceptionsCode)
{
    // "access" crashes on the main thread, "thread" on a worker. Both are expected to end with
    // EXCEPTION_ACCESS_VIOLATION.
    for (const std::string kind : {"access", "thread"}) {
        SCOPED_TRACE(kind);
        TemporaryFolder folder;
        EXPECT_EQ(RunVictim(folder.Path(), kind), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        std::vector<fs::path> dumps;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            dumps.push_back(entry.path());
        ASSERT_EQ(dumps.size(), 1u);
        const std::string name = dumps[0].filename().string();
        EXPECT_EQ(name.rfind("orvane_crash_victim-", 0), 0u) << name;
        EXPECT_EQ(dumps[0].extension(), ".dmp");
        const std::string dump = ReadFile(dumps[0]);
        ASSERT_GE(dump.size(), 4u);
        // A minidump file starts with the four bytes "MDMP".
        EXPECT_EQ(dump.substr(0, 4), "MDMP");
        EXPECT_NE(dump.find(std::string("Orvane ") + ORVANE_VERSION), std::string::npos);
        // The victim keeps the password with this suffix on its heap, so finding it would show
        // that heap memory went into the dump.
        EXPECT_EQ(dump.find(std::string(kSecret) + "-kept-on-the-heap"), std::string::npos);
    }
}

TEST(WindowsMiniDumper, FirstInstanceRegistersAndTheFolderDefaultsToTheProgramsOwn)
{
    MiniDumper first;
    MiniDumper second;
    EXPECT_TRUE(first.IsRegistered());
    EXPECT_FALSE(second.IsRegistered());
    EXPECT_EQ(MiniDumper::Registered(), &first);
    // Until SetDumpFolder is called, the dump folder equals the program's module folder.
    EXPECT_STREQ(first.DumpFolder(), first.ModuleFolder());
    EXPECT_FALSE(first.SetDumpFolder(""));
    EXPECT_FALSE(first.SetDumpFolder(std::string(MiniDumper::kMaxPath, 'x')));
    EXPECT_TRUE(first.SetDumpFolder("C:\\dumps"));
    first.BuildDumpPath();
    // After BuildDumpPath, the dump path begins with the folder that was set.
    EXPECT_EQ(std::string(first.DumpPath()).rfind("C:\\dumps", 0), 0u) << first.DumpPath();
}

}  // namespace
}  // namespace orvane
