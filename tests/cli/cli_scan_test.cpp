// rekovo-cli scan and cat, run as a user runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/case_name.h"
#include "support/listings.h"
#include "support/test_paths.h"
#include "support/volume_builders.h"

namespace rekovo {
namespace {

// path -> item, from the tab-separated listing.
std::multimap<std::string, test::ListedItem> ParseListing(const std::string& text) {
    // A multimap keeps lines that share a path, where a map would silently drop the second one.
    // That is what lets count() show that a path was listed exactly once.
    std::multimap<std::string, test::ListedItem> items;
    for (const test::ListedItem& item : test::ParseScanListing(text))
        items.emplace(item.path, item);
    return items;
}

// Pipes cat into md5sum, so the file's bytes never pass through a string here. A shell pipeline by
// default returns the status of its last command, so the code checked is md5sum's; wrong bytes
// from cat show up as a different digest in the caller's comparison.
std::string CatMd5(const std::string& image, const std::string& path) {
    std::string out;
    int code = test::RunCommand(test::Cli() + " cat " + test::ShellQuote(image) + " " +
                                    test::ShellQuote(path) + " | md5sum",
                                &out);
    EXPECT_EQ(code, 0);
    // md5sum prints the 32 hex digits first, then spaces and the input name. On empty output
    // substr(0, 32) gives an empty string and does not throw.
    return out.substr(0, 32);
}

// One item the listing has to contain: kind is "f" for a file or "d" for a folder, state is
// "existing" or "deleted".
struct Expected {
    const char* kind;
    const char* state;
    uint64_t size;
    const char* md5;  // "" for folders
    const char* path;
};

struct SharedImageCase {
    const char* name;
    const char* file;
    std::vector<Expected> items;
};

class SharedFatImages : public testing::TestWithParam<SharedImageCase> {};

// Checks in one direction: each expected item must be in the listing, but further lines in the
// listing do not fail the test. The path is passed to cat just as scan is expected to print it, so
// the two verbs must agree on paths, also for deleted items.
TEST_P(SharedFatImages, ScanListsAndCatReturnsTheBytes) {
    const SharedImageCase& c = GetParam();
    std::string xz = test::SharedTestDataPath(c.file);
    std::string image = test::Decompressed(xz);
    std::string out;
    ASSERT_EQ(test::RunCommand(test::Cli() + " scan " + test::ShellQuote(image), &out), 0);
    auto listing = ParseListing(out);
    for (const Expected& e : c.items) {
        auto found = listing.find(e.path);
        // ASSERT and not EXPECT, because the lines below dereference the iterator.
        ASSERT_NE(found, listing.end()) << e.path;
        EXPECT_EQ(found->second.kind, e.kind) << e.path;
        EXPECT_EQ(found->second.state, e.state) << e.path;
        EXPECT_EQ(found->second.size, e.size) << e.path;
        // Folders carry no digest, so cat runs for files alone.
        if (*e.md5) {
            EXPECT_EQ(CatMd5(image, e.path), e.md5) << e.path;
        }
    }
}

// In FatLabel the deleted New Folder/FILE2.DLL has the same size and digest as the existing
// DIR1/FILE2.DLL, so reading the deleted copy must give the same 14610 bytes as the live one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFatImages,
    testing::Values(
        SharedImageCase{"FatKw",
                        "fat-img-kw.dd.xz",
                        {{"f", "existing", 512, "a2481ef02d687bc07729e14833177983", "file1.dat"},
                         {"f", "existing", 400, "40c595001424ee7b742fc1e2e79bd121", "file2.dat"},
                         {"f", "existing", 900, "3b4865258334ba687fafb30610bbf299", "file3.dat"},
                         {"f", "existing", 631, "d8a83057bbd6b20d2b833a8263e0a0b2", "file4.dat"},
                         {"f", "deleted", 512, "f37e45e0dae0681c39417e2bc21de0d5", "XILE5.DAT"},
                         {"f", "existing", 694, "d474fb7b3f953df2747f6a3530aa91ce", "file6.dat"},
                         {"f", "existing", 512, "5a01aac5447c8bf73c77f7df05ca5363", "file7.dat"},
                         {"f", "existing", 512, "1427d0f75477cdf9d7122f53301b0900", "second"}}},
        SharedImageCase{
            "FatLabel",
            "9-fat-label.dd.xz",
            {{"d", "deleted", 0, "", "New Folder"},
             {"d", "existing", 0, "", "DIR1"},
             {"f", "existing", 14610, "8aeca328aa6fbb7d2ec01f8c2f3e4bbd", "DIR1/FILE2.DLL"},
             {"f", "deleted", 14610, "8aeca328aa6fbb7d2ec01f8c2f3e4bbd", "New Folder/FILE2.DLL"}}}),
    test::CaseName());

// On this image New Folder and the file in it are both deleted, while DIR1 and its file exist.
// DIR1 has nothing deleted below it, so --deleted must leave it out along with its file.
TEST(CliScan, DeletedViewShowsDeletedItemsAndTheFoldersAboveThem) {
    std::string xz = test::SharedTestDataPath("9-fat-label.dd.xz");
    std::string out;
    ASSERT_EQ(
        test::RunCommand(
            test::Cli() + " scan --deleted " + test::ShellQuote(test::Decompressed(xz)), &out),
        0);
    auto listing = ParseListing(out);
    EXPECT_EQ(listing.count("New Folder"), 1u);
    EXPECT_EQ(listing.count("New Folder/FILE2.DLL"), 1u);
    EXPECT_EQ(listing.count("DIR1"), 0u);
    EXPECT_EQ(listing.count("DIR1/FILE2.DLL"), 0u);
}

TEST(CliScan, JsonCarriesTheSameFieldsAndKey) {
    std::string xz = test::SharedTestDataPath("fat-img-kw.dd.xz");
    std::string out;
    ASSERT_EQ(test::RunCommand(
                  test::Cli() + " scan --json " + test::ShellQuote(test::Decompressed(xz)), &out),
              0);
    EXPECT_EQ(out.front(), '[');
    // The text is matched as one run, so the order of the fields and the absence of spaces count
    // too. It stops after "key": and leaves the value of the key open.
    EXPECT_NE(
        out.find("{\"kind\":\"f\",\"state\":\"deleted\",\"size\":512,\"created\":"
                 "\"2003-08-21\",\"accessed\":\"2003-08-21\",\"path\":\"XILE5.DAT\",\"key\":"),
        std::string::npos);
    std::string checked;
    // Python parses the whole output, so malformed JSON gives a non-zero exit and stops the test.
    // The quotes around EOF keep the shell from expanding dollar signs, backticks or backslashes
    // inside the JSON.
    ASSERT_EQ(test::RunCommand(
                  "python3 -c 'import json,sys; print(len(json.load(sys.stdin)))' <<'EOF'\n" + out +
                      "\nEOF",
                  &checked),
              0);
    EXPECT_EQ(checked, "8\n");  // the empty "Lost" is not listed
}

struct BadSourceCase {
    const char* name;
    std::vector<uint8_t> bytes;  // written to the source file; "dir" cases ignore it
    bool isFolder;
    const char* messagePart;
};

class BadSources : public testing::TestWithParam<BadSourceCase> {};

// A boot sector whose numbers fit together: 2880 sectors of 512 bytes are 1474560 bytes, 224 root
// entries of 32 bytes fill 14 sectors, and a table of 9 sectors has room for 3072 entries of 12
// bits, more than the volume has sectors.
std::vector<uint8_t> Fat12Image() {
    test::FatBootFields f;
    f.sectorsPerCluster = 1;
    f.reservedSectors = 1;
    f.rootEntries = 224;
    f.totalSectors16 = 2880;
    f.totalSectors32 = 0;
    f.sectorsPerFat16 = 9;
    // Padded with spaces to the eight bytes this field has in a FAT boot sector.
    f.typeText = "FAT12   ";
    std::vector<uint8_t> image = test::FatBootSector(f);
    // resize fills everything after the boot sector with zeros, so the place of the table, from
    // sector 1 on, holds no table.
    image.resize(2880 * 512);
    return image;
}

// A refused source leaves stdout empty; the reason goes to stderr. A script reading the listing
// therefore never gets part of one together with exit code 3.
TEST_P(BadSources, AreRefusedWithExitCode3) {
    const BadSourceCase& c = GetParam();
    std::string folder = test::MakeTempDir();
    std::string path = folder + "/source";
    if (c.isFolder) {
        path = folder;
    } else {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the command opens the file. With no bytes to write the file is still created,
        // which EmptyFile needs.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
    }
    std::string out, err;
    EXPECT_EQ(test::RunCommand(test::Cli() + " scan " + test::ShellQuote(path), &out, &err), 3);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find(c.messagePart), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSources,
    testing::Values(BadSourceCase{"EmptyFile", {}, false, "is empty"},
                    BadSourceCase{"NotAVolume", std::vector<uint8_t>(64 * 1024, 0x37), false,
                                  "is not a FAT12, FAT16, FAT32, exFAT or NTFS volume"},
                    // A FAT12 boot sector with no table where it puts one.
                    BadSourceCase{"Fat12BootSectorAlone", Fat12Image(), false,
                                  "is not a FAT12, FAT16, FAT32, exFAT or NTFS volume"},
                    BadSourceCase{"Folder", {}, true, "is a folder"}),
    test::CaseName());

// Exit code 3 means the source could not be used, 2 that the command line was wrong, and 0 that
// help was asked for. Help goes to stdout, the missing-file message to stderr.
TEST(CliScan, MissingSourceAndBadUsage) {
    std::string out, err;
    EXPECT_EQ(test::RunCommand(test::Cli() + " scan /nonexistent/disk.img", &out, &err), 3);
    EXPECT_NE(err.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(test::RunCommand(test::Cli() + " scan", &out, &err), 2);
    EXPECT_EQ(test::RunCommand(test::Cli() + " frobnicate x", &out, &err), 2);
    // Expecting 2 and not 3 here means the unknown option is reported ahead of any trouble with
    // opening x.
    EXPECT_EQ(test::RunCommand(test::Cli() + " scan x --bogus", &out, &err), 2);
    EXPECT_EQ(test::RunCommand(test::Cli(), &out, &err), 2);
    EXPECT_EQ(test::RunCommand(test::Cli() + " --help", &out, &err), 0);
    EXPECT_NE(out.find("rekovo-cli scan SOURCE"), std::string::npos);
}

// An image cut shorter than its boot sector says: every verb that scans it
// says so on stderr, and still lists and saves what it holds.
TEST(CliScan, VolumeRunningPastTheImageIsNamed) {
    const std::string work = test::MakeTempDir();
    const std::string image = work + "/cut.img";
    // The cut is made on a copy, so the file Decompressed returned keeps its length.
    std::filesystem::copy_file(test::Decompressed(test::FixturePath("fat16-16m.img.xz")), image);
    std::filesystem::resize_file(image, 4u << 20);
    // The fixture is a 16 MB volume and 4u << 20 leaves 4 MB of it, so 16 - 4 = 12.0 MB are gone.
    const std::string line =
        "rekovo-cli: The volume runs 12.0 MB past the end of the image: items there cannot be "
        "read.\n";
    const std::string source = test::ShellQuote(image);
    for (const std::string& command :
         {" scan " + source, " cat " + source + " Documents/README.TXT",
          " recover " + source + " --to " + test::ShellQuote(work + "/out")}) {
        SCOPED_TRACE(command);
        std::string out, err;
        // The exit code is not checked in this loop, just the message. Input comes from /dev/null,
        // so a verb that reads stdin meets its end at once and does not wait.
        test::RunCommand(test::Cli() + command + " </dev/null", &out, &err);
        EXPECT_NE(err.find(line), std::string::npos) << err;
    }
    std::string listing, err;
    EXPECT_EQ(test::RunCommand(test::Cli() + " scan " + source, &listing, &err), 0) << err;
    EXPECT_FALSE(test::ParseScanListing(listing).empty());
    EXPECT_EQ(test::RunCommand(
                  test::Cli() + " scan " +
                      test::ShellQuote(test::Decompressed(test::FixturePath("fat16-16m.img.xz"))),
                  &listing, &err),
              0);
    // Compared with the empty string and not searched for the line, so any other message on stderr
    // fails as well.
    EXPECT_EQ(err, "") << "a whole image gets no such line";
    std::filesystem::remove_all(work);
}

// The NTFS scan reads the $MFT and the folders' index blocks on several
// threads and asks the kernel to read ahead of them: the image stays as it
// was, byte for byte.
TEST(CliScan, NtfsScanLeavesTheImageAsItWas) {
    const std::string image = test::Decompressed(test::FixturePath("ntfs-512.img.xz"));
    // Taken before the first scan and compared once after the last, so a change made by any of the
    // three output forms is caught.
    const std::string before = test::FileMd5(image);
    for (const char* how : {"", " --deleted", " --json"}) {
        std::string out;
        EXPECT_EQ(test::RunCommand(test::Cli() + " scan " + test::ShellQuote(image) + how, &out), 0)
            << how;
        EXPECT_FALSE(out.empty()) << how;
    }
    EXPECT_EQ(test::FileMd5(image), before);
}

// Exit code 1 sets a path not found in a readable volume apart from bad usage (2) and an unusable
// source (3).
TEST(CliCat, UnknownPathIsAnError) {
    std::string xz = test::SharedTestDataPath("fat-img-kw.dd.xz");
    std::string out, err;
    EXPECT_EQ(test::RunCommand(test::Cli() + " cat " + test::ShellQuote(test::Decompressed(xz)) +
                                   " no/such/file",
                               &out, &err),
              1);
    EXPECT_NE(err.find("no file no/such/file"), std::string::npos);
}

}  // namespace
}  // namespace rekovo
