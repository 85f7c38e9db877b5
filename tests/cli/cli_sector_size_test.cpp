// The sector size of images: a volume image is read at the size its boot
// sector declares, a whole-disk image at --sector-size.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/listings.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

using test::Cli;
using test::RunCommand;
using test::ShellQuote;

// A whole-disk image of 4096-byte sectors: 256 empty sectors, then the
// FAT16 volume of 4096-byte sectors.
std::string DiskOf4096ByteSectors(const std::string& folder) {
    std::ifstream in(test::Decompressed(test::FixturePath("fat16-s4096.img.xz")), std::ios::binary);
    std::vector<char> volume{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string path = folder + "/disk.img";
    std::ofstream out(path, std::ios::binary);
    std::vector<char> gap(256 * 4096, 0);
    out.write(gap.data(), static_cast<std::streamsize>(gap.size()));
    out.write(volume.data(), static_cast<std::streamsize>(volume.size()));
    return path;
}

TEST(CliSectorSize, WholeDiskImageIsSearchedAtTheGivenSectorSize) {
    const std::string folder = test::MakeTempDir();
    const std::string disk = DiskOf4096ByteSectors(folder);
    std::string out;
    ASSERT_EQ(RunCommand(Cli() + " search --sector-size 4096 " + ShellQuote(disk), &out), 0);
    EXPECT_EQ(out.rfind("0\tLost logical drive 0\tFAT16\t256\t", 0), 0u) << out;
    std::filesystem::remove_all(folder);
}

TEST(CliSectorSize, OnlyValidSizesOfDiskImagesAreTaken) {
    const std::string folder = test::MakeTempDir();
    const std::string disk = DiskOf4096ByteSectors(folder);
    std::string out, err;
    for (const char* size : {"1000", "256", "8192", "x", ""}) {
        EXPECT_EQ(RunCommand(Cli() + " search --sector-size '" + size + "' " + ShellQuote(disk),
                             &out, &err),
                  2)
            << size;
        EXPECT_NE(err.find("--sector-size"), std::string::npos) << err;
    }
    std::filesystem::remove_all(folder);
}

// Volume images of 2048- and 4096-byte sectors are read at that size: read
// as 512-byte sectors they listed nothing and exited 0.
class VolumeImages : public testing::TestWithParam<std::string> {};

TEST_P(VolumeImages, AreListedAtTheSectorSizeOfTheirBootSector) {
    const std::string image = test::Decompressed(test::FixturePath(GetParam() + ".img.xz"));
    std::set<std::string> listed;
    for (const test::ListedItem& item : test::ScanListing(image))
        listed.insert(item.kind + " " + item.state + " " + std::to_string(item.size) + " " +
                      item.path);
    const auto record = test::ReadRecordFile(test::FixturePath(GetParam() + ".engine.tsv"));
    ASSERT_FALSE(record.empty());
    for (const test::RecordLine& r : record)
        EXPECT_EQ(
            listed.count(r.kind + " " + r.state + " " + std::to_string(r.size) + " " + r.path), 1u)
            << r.path;
}

INSTANTIATE_TEST_SUITE_P(Images, VolumeImages, testing::Values("fat16-s4096", "fat32-s2048"),
                         test::StringCaseName());

}  // namespace
}  // namespace rekovo
