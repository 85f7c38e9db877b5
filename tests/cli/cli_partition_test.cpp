// rekovo-cli on whole-disk images with a partition table: drives lists the
// partitions, scan, cat and recover read one with --partition N, and a save
// never goes onto the image the partition lies in.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/case_name.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

using test::Cli;
using test::RunCommand;
using test::ShellQuote;

// Reads the record by column position, with the header line dropped. The tests use column 0 for
// the image, 1 for the partition number, 2 for the start sector, 4 for the file system, 5 for the
// label, 7 for the MD5 and 8 for a file's path, so a column added in between shifts them all. An
// empty field between two tabs is kept as "", but one after a final tab is lost.
std::vector<std::vector<std::string>> Records() {
    std::ifstream in(test::FixturePath("partition-tables.tsv"));
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

std::string Image(const std::string& name) {
    return test::Decompressed(test::FixturePath(name + ".xz"));
}

// The listed path of a file the record names (FAT lists short names as stored).
std::string ListedPath(const std::string& listing, const std::string& wanted) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The path is the last column. A line without a tab is taken whole, since npos + 1 wraps
        // to 0.
        const std::string path = line.substr(line.rfind('\t') + 1);
        // Equal lengths keep wanted[i] in range below and rule out a mere prefix.
        if (path.size() != wanted.size()) continue;
        bool same = true;
        for (size_t i = 0; i < path.size(); ++i)
            same = same && std::tolower(path[i]) == std::tolower(wanted[i]);
        if (same) return path;
    }
    // Empty means not listed; the caller asserts on it before it runs cat.
    return "";
}

TEST(CliPartitions, DrivesListsThePartitionsAndScanReadsEach) {
    std::string out;
    const std::string mbr = Image("mbr-ntfs.img"), gpt = Image("gpt-fat.img");
    ASSERT_EQ(RunCommand(Cli() + " drives " + ShellQuote(mbr) + " " + ShellQuote(gpt), &out), 0);
    for (const auto& r : Records()) {
        SCOPED_TRACE(r[0] + " partition " + r[1]);
        const std::string image = r[0] == "mbr-ntfs.img" ? mbr : gpt;
        // name, file system, size … label, number, start sector
        const std::string start = image + ", partition " + r[1] + "\t" + r[4] + "\t";
        // Only the two ends of the line are compared, so the columns between them, the size among
        // them, may hold anything. The tab after the number in the start text keeps partition 1
        // from matching partition 10.
        const std::string end = "\t12\t512\t" + r[5] + "\t" + r[1] + "\t" + r[2] + "\n";
        const size_t at = out.find(start);
        ASSERT_NE(at, std::string::npos) << out;
        // Steps back from the end of the line: with the newline at offset 99 and an end text of 30
        // characters, the comparison covers offsets 70 to 99.
        EXPECT_EQ(out.compare(out.find('\n', at) + 1 - end.size(), end.size(), end), 0) << out;

        std::string listing;
        ASSERT_EQ(
            RunCommand(Cli() + " scan " + ShellQuote(image) + " --partition " + r[1], &listing), 0);
        const std::string path = ListedPath(listing, r[8]);
        ASSERT_FALSE(path.empty()) << listing;
        std::string md5;
        // The pipeline's status is that of cut, so a cat that fails shows up in the MD5 rather
        // than in the exit code.
        ASSERT_EQ(RunCommand(Cli() + " cat " + ShellQuote(image) + " " + ShellQuote(path) +
                                 " --partition " + r[1] + " | md5sum | cut -d' ' -f1",
                             &md5),
                  0);
        EXPECT_EQ(md5, r[7] + "\n");
    }
}

// The second NTFS partition has no backup boot sector: the search cannot find
// it, the table reaches it.
TEST(CliPartitions, APartitionTheSearchCannotFind) {
    const std::string mbr = Image("mbr-ntfs.img");
    std::string out;
    // Column 4 alone is kept, and the exact match below also proves that the search gives a single
    // line.
    ASSERT_EQ(RunCommand(Cli() + " search " + ShellQuote(mbr) + " | cut -f4", &out), 0);
    EXPECT_EQ(out, "2048\n");
    ASSERT_EQ(RunCommand(Cli() + " scan " + ShellQuote(mbr) + " --partition 2", &out), 0);
    EXPECT_NE(out.find("Docs/second.bin"), std::string::npos) << out;
}

TEST(CliPartitions, ExtendedPartitions) {
    const std::string ext = test::Decompressed(test::SharedTestDataPath("ext-part-test-2.dd.xz"));
    std::string out;
    // The machine's own drives come first; the image's lines are its partitions.
    ASSERT_EQ(RunCommand(Cli() + " drives " + ShellQuote(ext) + " | grep -F " +
                             ShellQuote(ext + ", partition ") + " | cut -f2,8,9",
                         &out),
              0);
    // The columns are file system, number and start sector. Numbers jump from 3 to 5 because an
    // MBR table has four primary slots and counts logical partitions from 5. The NoSuchPartition
    // case relies on that gap.
    EXPECT_EQ(out,
              "FAT16\t1\t63\nFAT16\t2\t52416\nFAT16\t3\t104832\nFAT16\t5\t157311\n"
              "FAT16\t6\t209727\nFAT16\t7\t262143\n");
    EXPECT_EQ(RunCommand(Cli() + " scan " + ShellQuote(ext) + " --partition 7", &out), 0);
}

// The args name an image by a placeholder word, which the test replaces with a quoted path; error
// is a fragment looked for in stderr. In the cases below, code 2 goes with options that are wrong
// in themselves and 3 with a request the image cannot meet.
struct RefusedCase {
    std::string name, args;
    int exitCode;
    std::string error;
};

class CliPartitionRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(CliPartitionRefused, SaysWhy) {
    std::string args = GetParam().args;
    for (const auto& [word, image] : {std::pair<std::string, std::string>{"EXT", "dftt"},
                                      {"MBR", "mbr-ntfs.img"},
                                      {"EXT4", "ext4.img"}}) {
        // The space tells EXT from EXT4, so a placeholder must be followed by one even at the end
        // of the args, as in "scan EXT4 ". Only the word is replaced; the space stays.
        const size_t at = args.find(word + " ");
        if (at == std::string::npos) continue;
        const std::string path =
            image == "dftt" ? test::Decompressed(test::SharedTestDataPath("ext-part-test-2.dd.xz"))
                            : Image(image);
        args.replace(at, word.size(), ShellQuote(path));
    }
    std::string out, err;
    EXPECT_EQ(RunCommand(Cli() + " " + args, &out, &err), GetParam().exitCode);
    EXPECT_NE(err.find(GetParam().error), std::string::npos) << err;
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, CliPartitionRefused,
    testing::Values(
        RefusedCase{"NoSuchPartition", "scan EXT --partition 4", 3,
                    "has no partition 4 (rekovo-cli drives"},
        RefusedCase{"PartitionZero", "scan MBR --partition 0", 2,
                    "--partition takes a partition number"},
        RefusedCase{"NotANumber", "cat MBR x --partition one", 2,
                    "--partition takes a partition number"},
        RefusedCase{"WithFound", "scan MBR --partition 1 --found 0", 2, "give one"},
        RefusedCase{"AVolumeHasNoTable", "scan EXT4 --partition 1", 3, "has no partition 1"},
        RefusedCase{"AFileSystemNotRead", "scan EXT4 ", 3,
                    "holds a file system of type ext4, which this program does not read"},
        RefusedCase{"NotOnDrives", "drives MBR --partition 1", 2,
                    "drives: unknown option --partition"}),
    test::CaseName());

TEST(CliPartitions, RecoverSavesOnePartitionAndNeverOntoItsImage) {
    const std::string folder = test::MakeTempDir();
    const std::string gpt = folder + "/gpt.img";
    // Works on a private copy, because the mount below gives write access to the image's bytes.
    std::filesystem::copy_file(Image("gpt-fat.img"), gpt);
    std::string out, err;
    // The destination lies beside the image file, not inside it, so this save has to be accepted.
    ASSERT_EQ(RunCommand(Cli() + " recover " + ShellQuote(gpt) + " --partition 2 --to " +
                             ShellQuote(folder + "/saved"),
                         &out, &err),
              0)
        << err;
    // Row 3 is the fourth after the header and has to be partition 2 of the GPT image, so the
    // order of the record's rows matters here.
    EXPECT_EQ(test::FileMd5(folder + "/saved/Data/gpt.bin"), Records()[3][7]);

    // Partition 2 mounted (ntfs-3g) through a loop device over its range of
    // the image: saving partition 1 there would write into the image being
    // recovered, and so would making the folder.
    if (geteuid() == 0) {
        std::string loop;
        const std::string mount = folder + "/mnt";
        std::filesystem::create_directory(mount);
        // The shell works out the range in bytes: offset 17825792, length 4194304. Without a free
        // loop device this part is passed over.
        if (RunCommand("losetup -f --show -o $((34816*512)) --sizelimit $((8192*512)) " +
                           ShellQuote(gpt) + " 2>/dev/null",
                       &loop) == 0 &&
            !loop.empty()) {
            // losetup ends the device name with a newline, which quoting would make part of the
            // name.
            loop = loop.substr(0, loop.find('\n'));
            if (RunCommand("ntfs-3g " + ShellQuote(loop) + " " + ShellQuote(mount) + " 2>/dev/null",
                           nullptr) == 0) {
                // Source and destination are different partitions, so the refusal must cover the
                // whole image. While the mount is up the checks are EXPECT: a failed ASSERT would
                // leave the test before the unmount and the detach.
                EXPECT_EQ(RunCommand(Cli() + " recover " + ShellQuote(gpt) +
                                         " --partition 1 --to " + ShellQuote(mount + "/saved"),
                                     &out, &err),
                          1);
                EXPECT_NE(err.find("lies on the drive being recovered"), std::string::npos) << err;
                EXPECT_FALSE(std::filesystem::exists(mount + "/saved"));
                // Unmount first, then detach the loop device, and only then remove the folder;
                // otherwise remove_all would descend into the mounted partition.
                RunCommand("umount " + ShellQuote(mount), nullptr);
            } else {
                std::fprintf(stderr,
                             "no FUSE mount here: the destination on the image is not tried\n");
            }
            RunCommand("losetup -d " + ShellQuote(loop), nullptr);
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rekovo
