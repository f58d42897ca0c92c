/*
 * Checks how FirmwareFile builds, parses and loads images against the header rules. The same bytes
 * also go through the simulator's own image check, so both sides agree on what is accepted. The
 * broken-file cases change one field and then reseal the header checksum, so each failure comes
 * from the rule under test rather than from a stale checksum.
 */
#include "batch/FirmwareFile.h"

#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "devsim/FirmwareImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace orvane {
namespace {

// Writes value little-endian: Put32(b, 72, 0x00001388) stores the bytes 88 13 00 00 at offsets 72
// to 75.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Re-seals the header after a change, so only the changed rule is broken.
void Reseal(std::string& bytes)
{
    // The header checksum covers bytes 0 to 123 and is stored at offset 124.
    Put32(bytes, 124, FirmwareFile::Crc32(std::string_view(bytes).substr(0, 124)));
}

TEST(FirmwareFile, BuildsWhatItReadsAndWhatTheDeviceAccepts)
{
    const std::string payload(5000, '\x5A');
    const std::string bytes = FirmwareFile::Build("VekModel", "3.1.0", payload);
    // The built file is exactly the header followed by the unchanged payload.
    ASSERT_EQ(bytes.size(), FirmwareFile::kHeaderSize + payload.size());
    FirmwareFile file;
    std::string error;
    ASSERT_TRUE(file.Parse(bytes, error)) << error;
    EXPECT_EQ(file.Family(), "VekModel");
    EXPECT_EQ(file.Version(), "3.1.0");
    EXPECT_EQ(file.PayloadSize(), payload.size());
    // Family matching is exact: a longer name and an empty name both fail.
    EXPECT_TRUE(file.FitsFamily("VekModel"));
    EXPECT_FALSE(file.FitsFamily("VekModel2"));
    EXPECT_FALSE(file.FitsFamily(""));

    // The simulator's check is written independently from the format document.
    const devsim::FirmwareCheck check = devsim::CheckFirmwareImage(bytes, "VekModel");
    EXPECT_TRUE(check.ok) << check.reason;
    EXPECT_EQ(check.version, "3.1.0");
    EXPECT_FALSE(devsim::CheckFirmwareImage(bytes, "TorModel").ok);

    // No family: any device takes it.
    ASSERT_TRUE(file.Parse(FirmwareFile::Build("", "9", "x"), error)) << error;
    EXPECT_TRUE(file.FitsFamily("TorModel"));
    EXPECT_TRUE(devsim::CheckFirmwareImage(file.Bytes(), "TorModel").ok);
}

TEST(FirmwareFile, EveryBrokenRuleIsRefusedHereAndByTheDevice)
{
    const std::string good = FirmwareFile::Build("LunModel", "2.0", std::string(300, '\x01'));
    struct Case {
        const char* what;
        std::function<void(std::string&)> breakIt;
    };
    // Each case starts from a fresh copy of a good file and breaks one rule. Parse must then
    // refuse it with an error, and so must the device check.
    const Case cases[] = {
        {"empty file", [](std::string& b) { b.clear(); }},
        {"shorter than a header", [](std::string& b) { b.resize(100); }},
        {"wrong magic",
         [](std::string& b) {
             b[0] = 'X';
             Reseal(b);
         }},
        {"format version 2",
         [](std::string& b) {
             // Byte 4 is treated as the format version.
             b[4] = 2;
             Reseal(b);
         }},
        {"header size 64",
         [](std::string& b) {
             // Byte 6 is treated as the header size.
             b[6] = 64;
             Reseal(b);
         }},
        {"header CRC off", [](std::string& b) { b[124] ^= 1; }},
        {"byte changed under the header CRC", [](std::string& b) { b[41] = 'X'; }},
        {"reserved byte set",
         [](std::string& b) {
             // Byte 100 lies in the reserved area, which must stay zero.
             b[100] = 1;
             Reseal(b);
         }},
        {"junk after the family's NUL",
         [](std::string& b) {
             // Byte 30 is inside the 32-byte family field at offset 8, past "LunModel" and its
             // terminator, so the padding must stay zero.
             b[30] = 'z';
             Reseal(b);
         }},
        {"family without NUL",
         [](std::string& b) {
             // Fills the whole family field, leaving no terminator.
             b.replace(8, 32, std::string(32, 'F'));
             Reseal(b);
         }},
        {"empty version",
         [](std::string& b) {
             // Clears the 32-byte version field at offset 40.
             b.replace(40, 32, std::string(32, '\0'));
             Reseal(b);
         }},
        {"space in the version",
         [](std::string& b) {
             // Byte 41 is inside the version "2.0"; a space is not allowed there.
             b[41] = ' ';
             Reseal(b);
         }},
        {"payload size 0",
         [](std::string& b) {
             // The payload size is stored at offset 72.
             Put32(b, 72, 0);
             Reseal(b);
         }},
        {"truncated payload", [](std::string& b) { b.pop_back(); }},
        {"extra byte after the payload", [](std::string& b) { b.push_back('\0'); }},
        {"payload changed", [](std::string& b) { b[200] ^= 0x40; }},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.breakIt(bytes);
        FirmwareFile file;
        std::string error;
        EXPECT_FALSE(file.Parse(bytes, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // A failed parse must leave the object unloaded, not half filled.
        EXPECT_FALSE(file.IsLoaded()) << c.what;
        const devsim::FirmwareCheck check = devsim::CheckFirmwareImage(bytes, "LunModel");
        EXPECT_FALSE(check.ok) << c.what;
    }
}

TEST(FirmwareFile, BuildRefusesWhatTheHeaderCannotHold)
{
    // Build returns an empty string for anything the header cannot hold: an empty or spaced
    // version, a 32-character family or version with no room for a terminator, or an empty
    // payload. 31 characters still fit.
    EXPECT_TRUE(FirmwareFile::Build("VekModel", "", "x").empty());
    EXPECT_TRUE(FirmwareFile::Build("VekModel", "1 0", "x").empty());
    EXPECT_TRUE(FirmwareFile::Build("VekModel", std::string(32, '1'), "x").empty());
    EXPECT_TRUE(FirmwareFile::Build(std::string(32, 'F'), "1", "x").empty());
    EXPECT_TRUE(FirmwareFile::Build("VekModel", "1", "").empty());
    EXPECT_FALSE(FirmwareFile::Build("VekModel", std::string(31, '1'), "x").empty());
}

TEST(FirmwareFile, LoadsFromDiskAndNamesAMissingFile)
{
    const std::string path = test::TempPath("handoff-firmware.bin");
    {
        std::ofstream out(path, std::ios::binary);
        out << FirmwareFile::Build("TorModel", "7.1", "image");
    }
    FirmwareFile file;
    std::string error;
    EXPECT_TRUE(file.Load(path, error)) << error;
    EXPECT_EQ(file.Version(), "7.1");
    std::remove(path.c_str());
    // After the file is removed, the same path must fail with an error naming the open failure.
    EXPECT_FALSE(file.Load(path, error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvane
