// recover and cat when the source cannot be read to the end, and saves
// into a destination that fills up.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

uint32_t Le(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

// Byte offset of FAT16 cluster `cluster` in `image`.
uint64_t Fat16ClusterOffset(const std::string& image, uint32_t cluster) {
    std::string boot(512, '\0');
    std::ifstream(image, std::ios::binary).read(boot.data(), 512);
    uint64_t bps = Le(boot, 11, 2), spc = Le(boot, 13, 1), reserved = Le(boot, 14, 2);
    uint64_t fats = Le(boot, 16, 1), rootEntries = Le(boot, 17, 2), fatSectors = Le(boot, 22, 2);
    uint64_t rootSectors = (rootEntries * 32 + bps - 1) / bps;
    return (reserved + fats * fatSectors + rootSectors + (cluster - 2) * spc) * bps;
}

// The key that `scan --json` gives the item at `path`.
uint32_t KeyOf(const std::string& image, const std::string& path) {
    std::string json;
    test::RunCommand(test::Cli() + " scan " + test::ShellQuote(image) + " --json", &json);
    std::string marker = "\"path\":\"" + path + "\",\"key\":";
    size_t at = json.find(marker);
    return at == std::string::npos
               ? 0
               : static_cast<uint32_t>(std::stoul(json.substr(at + marker.size())));
}

const char* const kFile = "Photos/IMG_0002.JPG";  // 23 456 bytes in fat16-16m, 1 KiB clusters
constexpr uint64_t kFileSize = 23456;
constexpr uint64_t kKept = 10 * 1024;  // what stays of it in the cut image

// An image cut in the middle of a file's content: the file is saved whole,
// with zeros for what lies past the end, and named; cat writes every byte
// and fails.
TEST(TruncatedImage, FileIsSavedWithZerosListedAndCatFails) {
    std::string work = test::MakeTempDir();
    std::string full = test::Decompressed(test::FixturePath("fat16-16m.img.xz"));
    std::string image = work + "/cut.img";
    fs::copy_file(full, image);
    uint32_t key = KeyOf(image, kFile);
    ASSERT_NE(key, 0u);
    uint64_t start = Fat16ClusterOffset(image, key);
    fs::resize_file(image, start + kKept);
    std::string before = test::FileMd5(image);
    std::string original;
    ASSERT_EQ(test::RunCommand(
                  test::Cli() + " cat " + test::ShellQuote(full) + " " + test::ShellQuote(kFile),
                  &original),
              0);

    for (const char* options : {"", "--zip"}) {
        std::string out = work + "/out";
        fs::create_directory(out);
        std::string stdoutText, err;
        EXPECT_EQ(test::RunCommand(test::Cli() + " recover " + test::ShellQuote(image) + " --to " +
                                       test::ShellQuote(out) + " --select 'Photos/*' " + options +
                                       " </dev/null",
                                   &stdoutText, &err),
                  1)
            << err;
        EXPECT_EQ(err.find("completed successfully"), std::string::npos) << err;
        EXPECT_NE(err.find("Saved incomplete"), std::string::npos) << err;
        EXPECT_NE(err.find(std::string("  ") + kFile + ": " + std::to_string(kFileSize - kKept) +
                           " bytes could not be read"),
                  std::string::npos)
            << err;
        std::string saved;
        if (*options)
            test::RunCommand(
                "unzip -p " + test::ShellQuote(out + "/VTR.zip") + " " + test::ShellQuote(kFile),
                &saved);
        else
            saved = test::ReadWholeFile(out + "/" + kFile);
        ASSERT_EQ(saved.size(), kFileSize) << options;
        EXPECT_EQ(saved.substr(0, kKept), original.substr(0, kKept));
        EXPECT_EQ(saved.substr(kKept), std::string(kFileSize - kKept, '\0'));
        fs::remove_all(out);
    }

    std::string catOut, catErr;
    EXPECT_EQ(test::RunCommand(
                  test::Cli() + " cat " + test::ShellQuote(image) + " " + test::ShellQuote(kFile),
                  &catOut, &catErr),
              1);
    EXPECT_EQ(catOut.size(), kFileSize);
    EXPECT_NE(catErr.find("could not be read"), std::string::npos) << catErr;
    // A deleted file that lay wholly past the cut: nothing of it is found.
    EXPECT_EQ(test::RunCommand(test::Cli() + " cat " + test::ShellQuote(image) +
                                   " 'Photos/Deleted Panorama.jpg'",
                               &catOut, &catErr),
              1);
    EXPECT_NE(catErr.find("only 0 of the 70000 bytes"), std::string::npos) << catErr;
    EXPECT_EQ(test::FileMd5(image), before);
    fs::remove_all(work);
}

// A destination that fills up while a file is written: that file is named,
// the ZIP archive stays valid and the staging folder goes.
struct FullDiskCase {
    const char* name;
    const char* options;
    const char* size;    // of the tmpfs
    const char* listed;  // what the report says of the file that did not fit
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, TheFileThatDidNotFitIsNamedAndNothingClaimsSuccess) {
    const FullDiskCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string image = test::Decompressed(test::FixturePath("ntfs-512.img.xz"));
    std::string before = test::FileMd5(image);
    std::string point = test::MakeTempDir();
    std::string ignored;
    if (test::RunCommand("mount -t tmpfs -o size=" + std::string(c.size) + " tmpfs " +
                             test::ShellQuote(point) + " 2>&1",
                         &ignored) != 0) {
        fs::remove_all(point);
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
    std::string out, err;
    EXPECT_EQ(test::RunCommand(test::Cli() + " recover " + test::ShellQuote(image) + " --to " +
                                   test::ShellQuote(point) + " --select 'Photos/*' " + c.options +
                                   " </dev/null",
                               &out, &err),
              1)
        << err;
    EXPECT_EQ(err.find("completed successfully"), std::string::npos) << err;
    EXPECT_NE(err.find(std::string("  Photos/Large Photo.jpg: ") + c.listed), std::string::npos)
        << err;
    // Every write error names the file in the destination it was for.
    std::istringstream lines(err);
    int writeErrors = 0;
    for (std::string line; std::getline(lines, line);) {
        if ((line.rfind("Error", 0) != 0 && line.find("could not be added") == std::string::npos) ||
            line.find("Saving operation") != std::string::npos)
            continue;
        ++writeErrors;
        EXPECT_NE(line.find(point + "/"), std::string::npos) << line;
        EXPECT_NE(line.find("Large Photo.jpg"), std::string::npos) << line;
    }
    EXPECT_GT(writeErrors, 0) << err;
    if (std::string(c.options) == "--zip") {
        std::string listing;
        EXPECT_EQ(test::RunCommand("unzip -tq " + test::ShellQuote(point + "/VTR.zip"), &listing),
                  0)
            << listing;
        EXPECT_EQ(test::TreeListing(point), std::vector<std::string>{"VTR.zip"})
            << "no staging folder left";
    } else {
        struct stat info {};
        ASSERT_EQ(stat((point + "/Photos/Large Photo.jpg").c_str(), &info), 0);
        EXPECT_LT(info.st_size, 200000);
        EXPECT_GT(info.st_mtim.tv_sec, std::time(nullptr) - 3600)
            << "a partial file keeps no found date";
    }
    test::RunCommand("umount " + test::ShellQuote(point), &ignored);
    fs::remove_all(point);
    EXPECT_EQ(test::FileMd5(image), before);
}

INSTANTIATE_TEST_SUITE_P(Saves, FullDisk,
                         // 220k: the drive could hold the 200000-byte photo alone (a file larger
                         // than the drive is refused before it is written), not after the others.
                         testing::Values(FullDiskCase{"Plain", "", "220k", "cut short at "},
                                         // The archive entry does not fit: it is cut off again
                                         // and the save goes on.
                                         FullDiskCase{"ZipEntry", "--zip", "220k",
                                                      "it could not be added to the archive"}),
                         [](const testing::TestParamInfo<FullDiskCase>& c) {
                             return std::string(c.param.name);
                         });

// A compressed save goes from the source straight into the archive: a drive
// with room for the archive (about 240 KB) but not for it and a copy of the
// 200000-byte photo beside it takes the whole selection.
TEST(CompressedSave, NeedsRoomForTheArchiveOnly) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string image = test::Decompressed(test::FixturePath("ntfs-512.img.xz"));
    std::string before = test::FileMd5(image);
    std::string point = test::MakeTempDir();
    std::string ignored;
    if (test::RunCommand("mount -t tmpfs -o size=300k tmpfs " + test::ShellQuote(point) + " 2>&1",
                         &ignored) != 0) {
        fs::remove_all(point);
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
    std::string out, err;
    EXPECT_EQ(
        test::RunCommand(test::Cli() + " recover " + test::ShellQuote(image) + " --to " +
                             test::ShellQuote(point) + " --select 'Photos/*' --zip </dev/null",
                         &out, &err),
        0)
        << err;
    EXPECT_NE(err.find("completed successfully"), std::string::npos) << err;
    std::string listing;
    EXPECT_EQ(test::RunCommand("unzip -tq " + test::ShellQuote(point + "/VTR.zip"), &listing), 0)
        << listing;
    EXPECT_EQ(test::RunCommand("unzip -l " + test::ShellQuote(point + "/VTR.zip") +
                                   " | grep -c 'Photos/Large Photo.jpg'",
                               &listing),
              0)
        << listing;
    EXPECT_EQ(test::TreeListing(point), std::vector<std::string>{"VTR.zip"});
    test::RunCommand("umount " + test::ShellQuote(point), &ignored);
    fs::remove_all(point);
    EXPECT_EQ(test::FileMd5(image), before);
}

}  // namespace
}  // namespace rekovo
