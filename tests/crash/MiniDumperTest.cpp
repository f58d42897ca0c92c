/*
 * Spawns the crash victim with a dump folder and a crash kind, then checks two things: that the
 * process still dies by its signal, and that the text dump it leaves holds the expected fields.
 * The fields checked are a timestamped name, version, signal, thread, fault address, a backtrace
 * with the crashing function, and the memory map, but never the password passed in argv and the
 * environment. Further tests cover core-dump suppression, an unwritable folder, handler
 * registration and restore, and the default dump folder.
 */
#include "crash/MiniDumper.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The parent's environment, copied into the child's with the password added.
extern char** environ;

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Passed to the victim in argv and in the environment. A dump containing it fails the test.
constexpr const char* kSecret = "Pa55-w0rd-never-dumped";

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the X's with a unique suffix and creates the folder.
        char pattern[] = "/tmp/orvane-crash-XXXXXX";
        path_ = ::mkdtemp(pattern);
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

// Runs the victim and returns its wait status.
int RunVictim(const fs::path& folder, const std::string& kind)
{
    std::string program = ORVANE_CRASH_VICTIM;
    std::string folderText = folder.string();
    std::string secret = kSecret;
    // posix_spawn takes char* arrays; it does not write through them, so casting away const on
    // kind is harmless here.
    std::vector<char*> argv{program.data(), folderText.data(), const_cast<char*>(kind.c_str()), secret.data(), nullptr};
    // The secret is in the environment too: neither may reach the dump.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.push_back(std::string("ORVANE_TEST_PASSWORD=") + kSecret);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    // Retry if a signal interrupts the wait, so the child's real status is collected.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

// Turns the YYYYMMDD and HHMMSS parts of a dump name into a time_t, read as local time. tm_isdst
// of -1 lets mktime decide daylight saving.
std::time_t LocalStamp(const std::string& date, const std::string& time)
{
    std::tm local{};
    local.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    local.tm_mon = std::stoi(date.substr(4, 2)) - 1;
    local.tm_mday = std::stoi(date.substr(6, 2));
    local.tm_hour = std::stoi(time.substr(0, 2));
    local.tm_min = std::stoi(time.substr(2, 2));
    local.tm_sec = std::stoi(time.substr(4, 2));
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Runs the victim with the core size limit raised as far as the system allows, so a
// crash would leave a core file unless the victim turns core dumps off itself.
int RunVictimAllowingCores(const fs::path& folder, const std::string& kind)
{
    // The soft limit is raised to the hard limit for the child only. The saved limit is put back
    // after the child ends, so the test process itself is left unchanged.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_CORE, &saved);
    struct rlimit raised = saved;
    raised.rlim_cur = saved.rlim_max;
    ::setrlimit(RLIMIT_CORE, &raised);
    const int status = RunVictim(folder, kind);
    ::setrlimit(RLIMIT_CORE, &saved);
    return status;
}

std::vector<fs::path> FilesNamed(const fs::path& folder, const std::string& part)
{
    std::vector<fs::path> files;
    for (const fs::path& file : FilesIn(folder))
        if (file.filename().string().find(part) != std::string::npos)
            files.push_back(file);
    return files;
}

TEST(CoreDumps, TurnedOffTheyLeaveNoCoreButTheCrashDumpStays)
{
    TemporaryFolder control;
    // Control run, with cores left on and the folder as the current directory.
    const int controlStatus = RunVictimAllowingCores(control.Path(), "core");
    ASSERT_TRUE(WIFSIGNALED(controlStatus));
    // Whether this machine writes cores at all (a raised limit and a plain pattern) is
    // its own business; when it does, the control shows the check below can fail.
    const bool machineWritesCores = WCOREDUMP(controlStatus) != 0;

    TemporaryFolder folder;
    const int status = RunVictimAllowingCores(folder.Path(), "no-core");
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(WCOREDUMP(status)) << "the system dumped the process's memory";
    // No file named like a core appears in the working folder, yet exactly one .dmp is still
    // written.
    EXPECT_TRUE(FilesNamed(folder.Path(), "core").empty());
    const std::vector<fs::path> dumps = FilesNamed(folder.Path(), ".dmp");
    ASSERT_EQ(dumps.size(), 1u) << "the crash dump is still written";
    const std::string dump = ReadFile(dumps[0]);
    EXPECT_NE(dump.find("CrashHere"), std::string::npos) << dump;
    // The executable's name comes from the memory map, which is still readable after cores are
    // turned off.
    EXPECT_NE(dump.find("orvane_crash_victim"), std::string::npos) << "its own /proc entries are still readable";
    if (!machineWritesCores)
        std::printf("note: this machine writes no core files even when allowed; the control proved nothing\n");
}

struct CrashCase {
    const char* kind;
    int signal;
    // The text that must appear in the backtrace section.
    const char* crashingFunction;  // must appear in the backtrace
    // abort is false because frame #0 lies inside the C library rather than in AbortHere.
    bool inFirstFrame;             // ... as the function of frame #0
    const char* threadName;
};

// Lets gtest print a parameter by its kind instead of as raw bytes.
void PrintTo(const CrashCase& crash, std::ostream* out)
{
    *out << crash.kind;
}

class VictimCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(VictimCrash, LeavesANamedDumpWithBacktraceAndModules)
{
    const CrashCase& crash = GetParam();
    TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());

    // The dump's timestamp must fall between these two clock readings, with a second of slack on
    // each side for rounding.
    const std::time_t before = std::time(nullptr);
    const int status = RunVictim(folder.Path(), crash.kind);
    const std::time_t after = std::time(nullptr);

    // The process still ends by its signal, as it would without the writer.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), crash.signal);

    const std::vector<fs::path> files = FilesIn(folder.Path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    std::smatch parts;
    // The name is the program name, a date and a time, for example
    // orvane_crash_victim-YYYYMMDD-HHMMSS.dmp.
    ASSERT_TRUE(std::regex_match(name, parts, std::regex(R"(orvane_crash_victim-(\d{8})-(\d{6})\.dmp)"))) << name;
    const std::time_t stamp = LocalStamp(parts[1], parts[2]);
    EXPECT_GE(stamp, before - 1);
    EXPECT_LE(stamp, after + 1);

    const std::string dump = ReadFile(files[0]);
    EXPECT_NE(dump.find(std::string("Version: ") + ORVANE_VERSION), std::string::npos);
    EXPECT_NE(dump.find("Signal: " + std::to_string(crash.signal) + " "), std::string::npos) << dump;
    EXPECT_NE(dump.find(std::string("Thread: ")), std::string::npos);
    if (crash.threadName != nullptr) {
        EXPECT_NE(dump.find(std::string("\"") + crash.threadName + "\""), std::string::npos) << dump;
    } else {
        EXPECT_NE(dump.find("(main thread)"), std::string::npos) << dump;
    }
    if (crash.signal == SIGSEGV) {
        // The victim writes through a null pointer, so the reported fault address is zero.
        EXPECT_NE(dump.find("Fault address: 0x0\n"), std::string::npos) << dump;
    }

    const auto trace = dump.find("Backtrace of the crashing thread:\n");
    const auto modules = dump.find("Loaded modules (/proc/self/maps):\n");
    ASSERT_NE(trace, std::string::npos);
    ASSERT_NE(modules, std::string::npos);
    // Limited to the text before the modules header, so matches from the memory map are not
    // counted.
    const std::string backtrace = dump.substr(trace, modules - trace);
    EXPECT_NE(backtrace.find(crash.crashingFunction), std::string::npos) << backtrace;
    if (crash.inFirstFrame) {
        const auto firstFrame = backtrace.find("#0 ");
        ASSERT_NE(firstFrame, std::string::npos);
        const std::string line = backtrace.substr(firstFrame, backtrace.find('\n', firstFrame) - firstFrame);
        EXPECT_NE(line.find(crash.crashingFunction), std::string::npos) << line;
    }
    // A crash on the main thread unwinds through main(); a worker never does. (Match
    // the symbol, not the text: the program's own path may hold "main".)
    if (crash.threadName == nullptr) {
        // The optional ".cold" suffix matches a main split into a hot part and a cold part.
        EXPECT_TRUE(std::regex_search(backtrace, std::regex(R"( in main(\.cold)?\+0x)"))) << backtrace;
    }
    // The memory map names the executable.
    EXPECT_NE(dump.find("orvane_crash_victim", modules), std::string::npos);

    EXPECT_EQ(dump.find(kSecret), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VictimCrash,
                         ::testing::Values(CrashCase{"segv", SIGSEGV, "CrashHere", true, nullptr},
                                           CrashCase{"fpe", SIGFPE, "DivideHere", true, nullptr},
                                           CrashCase{"abort", SIGABRT, "AbortHere", false, nullptr},
                                           CrashCase{"thread", SIGSEGV, "CrashHere", true, "crash-worker"}),
                         [](const auto& param) { return std::string(param.param.kind); });

TEST(MiniDumperCrash, UnwritableFolderStillEndsTheProcessBySignal)
{
    TemporaryFolder folder;
    const fs::path missing = folder.Path() / "no" / "such" / "folder";
    // The victim accepts a folder that does not exist. The dump cannot be written, but the signal
    // still ends the process and nothing is created.
    const int status = RunVictim(missing, "segv");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST(MiniDumper, FirstInstanceRegistersAndRestoresPreviousHandlersOnDestruction)
{
    struct sigaction before {};
    ::sigaction(SIGSEGV, nullptr, &before);
    {
        // Only the first live instance installs the handlers. The constructor argument overrides
        // the version, and without one ORVANE_VERSION is used.
        MiniDumper first("9.9.9.9");
        MiniDumper second;
        EXPECT_TRUE(first.IsRegistered());
        EXPECT_FALSE(second.IsRegistered());
        EXPECT_EQ(MiniDumper::Registered(), &first);

        struct sigaction installed {};
        ::sigaction(SIGSEGV, nullptr, &installed);
        EXPECT_NE(installed.sa_flags & SA_SIGINFO, 0);
        EXPECT_STREQ(first.Version(), "9.9.9.9");
        EXPECT_STREQ(second.Version(), ORVANE_VERSION);
    }
    EXPECT_EQ(MiniDumper::Registered(), nullptr);
    struct sigaction after {};
    ::sigaction(SIGSEGV, nullptr, &after);
    // Destroying the registered instance puts back the handler found before it.
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(MiniDumper, DumpFolderDefaultsToTheExecutableFolderAndRefusesOverlongPaths)
{
    MiniDumper dumper;
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(fs::path(dumper.DumpFolder()), exe.parent_path());
    EXPECT_EQ(std::string(dumper.ModuleFileName()), exe.filename().string());

    EXPECT_FALSE(dumper.SetDumpFolder(""));
    // An empty path and a path of kMaxPath characters are both refused, and the folder stays
    // unchanged.
    EXPECT_FALSE(dumper.SetDumpFolder(std::string(MiniDumper::kMaxPath, 'x')));
    EXPECT_EQ(fs::path(dumper.DumpFolder()), exe.parent_path());

    ASSERT_TRUE(dumper.SetDumpFolder("/var/dumps"));
    // The file name is built from the folder and a timestamp when BuildDumpPath runs, and DumpPath
    // then returns it.
    dumper.BuildDumpPath();
    EXPECT_TRUE(std::regex_match(std::string(dumper.DumpPath()),
                                 std::regex("/var/dumps/" + exe.filename().string() + R"(-\d{8}-\d{6}\.dmp)")))
        << dumper.DumpPath();
}

}  // namespace
}  // namespace orvane
