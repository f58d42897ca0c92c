// Start-up pieces: the "config" file, one copy per user, the working folder.

#include <QDir>

#include <array>
#include <fstream>
#include <iterator>

#include "UiTestSupport.h"
#include "ui/SingleInstance.h"
#include "ui/WorkingFolder.h"
#include "ui/WindowPlacementFile.h"

namespace orvane::test {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector, so a
// missing file just compares unequal.
std::vector<unsigned char> Bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Text(const std::filesystem::path& path)
{
    const std::vector<unsigned char> bytes = Bytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(WindowPlacementFileTest, StoresBottomTopLeftRightLittleEndian)
{
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "config";
    ASSERT_TRUE(WindowPlacementFile::Write(path, WindowRect{50, 100, 850, 500}));
    // The sixteen expected bytes fix both the order of the four fields and their byte order, so
    // changing either in Write fails here even if Read is changed to match.
    EXPECT_EQ(Bytes(path),
              std::vector<unsigned char>({0xF4, 0x01, 0, 0, 0x64, 0, 0, 0, 0x32, 0, 0, 0, 0x52, 0x03, 0, 0}));

    const WindowRect offScreen{-1920, -8, -100, 1032};
    ASSERT_TRUE(WindowPlacementFile::Write(path, offScreen));
    EXPECT_EQ(WindowPlacementFile::Read(path), offScreen) << "stored and read back as it is, off-screen or not";

    // Truncating and writing three bytes leaves less than one whole record, and Read rejects it.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write("\x01\x02\x03", 3);
    EXPECT_FALSE(WindowPlacementFile::Read(path).has_value()) << "shorter than 16 bytes";
    EXPECT_FALSE(WindowPlacementFile::Read(folder.Path() / "missing").has_value());
    // Write does not create a missing parent folder; it reports false instead.
    EXPECT_FALSE(WindowPlacementFile::Write(folder.Path() / "no-such-folder" / "config", offScreen));
}

TEST(SingleInstanceTest, ASecondCopyWakesTheFirstAndDoesNotRun)
{
    TempFolder folder;
    const QString lockFolder = QString::fromStdString(folder.Path().string());
    SingleInstance first(QStringLiteral("OrvaneTest"), lockFolder);
    ASSERT_TRUE(first.TryAcquire());
    int activations = 0;
    // Listen registers the callback that runs when another copy calls ActivateRunning; the counter
    // it captures by reference lives until the test ends.
    ASSERT_TRUE(first.Listen([&] { ++activations; }));

    SingleInstance second(QStringLiteral("OrvaneTest"), lockFolder);
    // Same name and same lock folder: the second copy learns that a copy already runs, which is
    // not a failure, and it only wakes the first.
    EXPECT_EQ(second.Acquire(), SingleInstance::LockResult::AnotherCopyRuns);
    EXPECT_TRUE(second.ActivateRunning());
    // The wake-up reaches the first copy's callback asynchronously, so the test waits for the
    // count instead of checking it right after ActivateRunning.
    EXPECT_TRUE(WaitUntil([&] { return activations == 1; }));

    // Another folder is another instance (a demo beside a real run).
    TempFolder other;
    // The lock depends on the folder as well as the name, so this copy acquires while the first
    // still holds its own.
    SingleInstance elsewhere(QStringLiteral("OrvaneTest"), QString::fromStdString(other.Path().string()));
    EXPECT_TRUE(elsewhere.TryAcquire());
}

TEST(SingleInstanceTest, ALockThatCannotBeMadeIsNoSecondCopyAndSaysWhy)
{
    // A lock folder below a plain file can never be made, whoever runs the test.
    TempFolder folder;
    std::ofstream(folder.Path() / "plain-file") << "x";
    const QString lockFolder = QString::fromStdString((folder.Path() / "plain-file" / "runtime").string());
    SingleInstance instance(QStringLiteral("OrvaneTest"), lockFolder);
    QString problem;
    EXPECT_EQ(instance.Acquire(&problem), SingleInstance::LockResult::Failed);
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Orvane cannot start:"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(lockFolder)) << problem.toStdString();
}

TEST(WorkingFolderTest, FirstStartSeedsTheModelListAndANewerShippedListReplacesAnOlderCopy)
{
    TempFolder folder;
    const std::filesystem::path shipped = folder.Path() / "shipped.xml";
    const std::string shippedText = "<MorvexModel version='2.3.1.7' date='2026-12-13'/>";
    std::ofstream(shipped) << shippedText;
    // Neither level exists yet, so Prepare must create the whole path before it copies.
    const std::filesystem::path work = folder.Path() / "data" / "Orvane";

    ASSERT_TRUE(WorkingFolder::Prepare(work, {folder.Path() / "absent.xml", shipped}));
    EXPECT_EQ(Text(work / "ModelList.xml"), shippedText);

    struct Case {
        const char* installed;
        bool replaced;
        const char* why;
    };
    for (const Case& c : {
             Case{"<MorvexModel version='2.3.1.6'/>", true, "an older copy (an earlier program's) is replaced"},
             Case{"<MorvexModel version='2.3.1'/>", true, "missing parts count as 0"},
             Case{"<MorvexModel version='2.3.1.7' updated='1'/>", false, "the same version is kept"},
             Case{"<MorvexModel version='2.4'/>", false, "a newer list the user installed is kept"},
             Case{"<MorvexModel version='2.3.1.10'/>", false, "parts compare as numbers"},
             Case{"<MorvexModel/>", false, "a list without a version came from the user and is kept"},
             Case{"<MorvexModel version='2.3.1.6'", true, "a broken copy is replaced"},
         }) {
        std::ofstream(work / "ModelList.xml", std::ios::trunc) << c.installed;
        ASSERT_TRUE(WorkingFolder::Prepare(work, {shipped}));
        EXPECT_EQ(Text(work / "ModelList.xml"), c.replaced ? shippedText : std::string(c.installed)) << c.why;
        // No ModelList.xml.partial may remain after Prepare, whether it replaced the list or kept
        // it.
        EXPECT_FALSE(std::filesystem::exists(work / "ModelList.xml.partial"));
    }

    // A shipped candidate that does not read is passed over for the next one.
    const std::filesystem::path broken = folder.Path() / "broken.xml";
    // This candidate claims version 9, newer than all the others, but it cannot be read, so
    // Prepare moves on to shipped, which replaces the installed version 1.
    std::ofstream(broken) << "<MorvexModel version='9'";
    std::ofstream(work / "ModelList.xml", std::ios::trunc) << "<MorvexModel version='1'/>";
    ASSERT_TRUE(WorkingFolder::Prepare(work, {broken, shipped}));
    EXPECT_EQ(Text(work / "ModelList.xml"), shippedText);

    EXPECT_TRUE(WorkingFolder::Prepare(folder.Path() / "empty", {})) << "no list to ship is no failure";
    EXPECT_FALSE(WorkingFolder::Prepare({}, {shipped}));
}

}  // namespace
}  // namespace orvane::test
