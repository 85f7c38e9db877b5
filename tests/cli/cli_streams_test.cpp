// Named data streams and names from folder index slack, from rekovo-cli on
// the ntfs-3g image: scan --streams lists every stream of the record, cat
// and recover (plain and ZIP) give their exact bytes, the plain listing
// holds none; a file whose record was reused is listed and reported as not
// saved.

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "support/listings.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// Checks how rekovo-cli lists, prints and saves named streams of one NTFS image, and what it does
// with files whose record was taken over. Expected paths, sizes and MD5 sums come from a recorded
// table that StreamLines cuts down to the streams, and the tests look up each of its rows in what
// the program printed or wrote. Content is compared by MD5, whether it came from standard output,
// loose files or ZIP entries. The saving tests write into a fresh temporary folder and remove it
// at the end.
const char* const kImage = "ntfs-streams.img.xz";

std::string Image() {
    return test::Decompressed(test::FixturePath(kImage));
}

// A colon in the path is what marks a stream here: a row such as Docs/Note.txt:x is kept, while a
// row for the plain file Docs/Note.txt is dropped.
std::vector<test::RecordLine> StreamLines() {
    std::vector<test::RecordLine> streams;
    for (const test::RecordLine& r :
         test::ReadRecordFile(test::FixturePath("ntfs-streams.streams.tsv")))
        if (r.path.find(':') != std::string::npos) streams.push_back(r);
    return streams;
}

// Input comes from /dev/null, so a command that asks something meets end of file instead of
// waiting for a terminal. The arguments go into a shell command line as they are, so callers must
// quote paths and patterns themselves.
int RunCli(const std::string& args, std::string* out, std::string* err = nullptr) {
    return test::RunCommand(test::Cli() + " " + args + " </dev/null", out, err);
}

TEST(Streams, ScanListsThemOnlyWhenAskedAndCatGivesTheirBytes) {
    const std::vector<test::RecordLine> streams = StreamLines();
    // With an empty table the loop over the streams below would pass without checking anything, so
    // the count is settled first.
    ASSERT_EQ(streams.size(), 4u);
    for (const test::ListedItem& item : test::ScanListing(Image()))
        EXPECT_EQ(item.path.find(':'), std::string::npos) << item.path;
    std::map<std::string, std::string> listed;
    for (const test::ListedItem& item : test::ScanListing(Image(), "--streams"))
        listed[item.path] = item.kind + " " + item.state + " " + std::to_string(item.size);
    for (const test::RecordLine& r : streams) {
        // A stream missing from the listing makes operator[] give an empty string, which shows up
        // as an ordinary mismatch.
        EXPECT_EQ(listed[r.path], r.kind + " " + r.state + " " + std::to_string(r.size)) << r.path;
        std::string md5;
        // A pipeline normally ends with the status of its last command, here md5sum, so it is the
        // digest compared below that vouches for the bytes from cat.
        EXPECT_EQ(test::RunCommand(test::Cli() + " cat " + test::ShellQuote(Image()) + " " +
                                       test::ShellQuote(r.path) + " | md5sum",
                                   &md5),
                  0);
        // md5sum prints 32 hex digits followed by a file name column; only the digits are
        // compared.
        EXPECT_EQ(md5.substr(0, 32), r.md5) << r.path;
    }
}

// Entry name -> MD5 of its bytes.
std::map<std::string, std::string> ZipMd5s(const std::string& archive, const std::string& scratch) {
    // An archive that cannot be opened gives an empty map, and an entry that cannot be read ends
    // the walk with the sums gathered so far. Callers notice either through the missing names.
    std::map<std::string, std::string> sums;
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return sums;
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        if (unzOpenCurrentFile(zip) != UNZ_OK) break;
        std::string bytes;
        char buffer[65536];
        // unzReadCurrentFile returns the number of bytes read, 0 at the end and a negative value
        // on an error, so both of the latter end the loop.
        for (int got; (got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, got);
        unzCloseCurrentFile(zip);
        // FileMd5 works on a path, so each entry passes through the scratch file. Mode "wb"
        // empties it of the previous entry, and it must be closed before hashing so that buffered
        // bytes are on disk.
        FILE* f = std::fopen(scratch.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        sums[name] = test::FileMd5(scratch);
    }
    unzClose(zip);
    return sums;
}

// The parameter chooses the form of saving: false for loose files, true for a ZIP archive.
class StreamsSaved : public testing::TestWithParam<bool> {};

TEST_P(StreamsSaved, UnderTheirListedNameWithTheirBytes) {
    const bool zip = GetParam();
    const std::string out = test::MakeTempDir();
    std::string text, err;
    // The source must come out of a recovery unchanged, so its sum is taken before and compared at
    // the end.
    const std::string before = test::FileMd5(Image());
    // The single quotes keep the shell from expanding the pattern, leaving it to the program to
    // match paths that contain a colon.
    EXPECT_EQ(RunCli("recover " + test::ShellQuote(Image()) + " --to " + test::ShellQuote(out) +
                         " --select '*:*'" + (zip ? " --zip" : ""),
                     &text, &err),
              0)
        << err;
    std::map<std::string, std::string> saved;
    if (zip) {
        saved = ZipMd5s(out + "/VTR.zip", out + "/scratch");
    } else {
        // Paths are taken relative to the destination so that they have the same form as those in
        // the recorded table.
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.is_regular_file())
                saved[fs::relative(e.path(), out).string()] = test::FileMd5(e.path().string());
    }
    for (const test::RecordLine& r : StreamLines()) {
        // The count comes first because operator[] on the next line would insert a missing path.
        ASSERT_EQ(saved.count(r.path), 1u) << r.path;
        EXPECT_EQ(saved[r.path], r.md5) << r.path;
    }
    // Only the streams were chosen: their files are not saved with them.
    EXPECT_EQ(saved.count("Docs/Note.txt"), 0u);
    EXPECT_EQ(test::FileMd5(Image()), before);
    fs::remove_all(out);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamsSaved, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& mode) {
                             return mode.param ? "zip" : "plain";
                         });

// A destination that refuses ':' (ntfs-3g with windows_names, as FAT and
// exFAT do): each stream is saved as FILE_STREAM, and the report says so.
TEST(Streams, SavedAsFileUnderscoreStreamWhereColonIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "a FUSE mount needs root";
    const std::string dir = test::MakeTempDir();
    const std::string volume = dir + "/dest.img", point = dir + "/mnt";
    fs::create_directory(point);
    std::string text, err;
    // The steps are joined with &&, so a failure in making, formatting or mounting the volume
    // gives a nonzero status and the test is skipped.
    if (test::RunCommand("truncate -s 8M " + test::ShellQuote(volume) + " && mkntfs -F -Q " +
                             test::ShellQuote(volume) +
                             " >/dev/null 2>&1 && ntfs-3g -o windows_names " +
                             test::ShellQuote(volume) + " " + test::ShellQuote(point),
                         &text) != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "mkntfs or ntfs-3g is not installed, or FUSE is not available";
    }
    EXPECT_EQ(RunCli("recover " + test::ShellQuote(Image()) + " --to " +
                         test::ShellQuote(point + "/out") + " --select '*:*'",
                     &text, &err),
              0)
        << err;
    for (const test::RecordLine& r : StreamLines()) {
        std::string fitted = r.path;
        // Only the last colon is replaced: Docs/Note.txt:x is looked for as Docs/Note.txt_x.
        const size_t colon = fitted.rfind(':');
        fitted[colon] = '_';
        EXPECT_EQ(test::FileMd5(point + "/out/" + fitted), r.md5) << fitted;
        // The report gives the full listed path but only the file name of the new one, as in
        // "Docs/Note.txt:x -> Note.txt_x".
        const std::string line = r.path + " -> " + fs::path(fitted).filename().string();
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    }
    // Unmounting has to come before the removal, which would otherwise descend into the mounted
    // volume and fail on the busy mount point.
    test::RunCommand("umount " + test::ShellQuote(point), &text);
    fs::remove_all(dir);
}

TEST(IndexNames, ReusedRecordIsListedAndReportedNotSaved) {
    std::map<std::string, std::string> listed;
    for (const test::ListedItem& item : test::ScanListing(Image()))
        listed[item.path] = item.kind + " " + item.state + " " + std::to_string(item.size);
    for (const char* path : {"Many/z2", "Many/z3", "Many/z4"})
        EXPECT_EQ(listed[path], "f deleted 200") << path;
    EXPECT_EQ(listed.count("Many/z1"), 0u) << "no whole entry of it is left";
    // Their condition says so: another file holds the record.
    std::string condition;
    ASSERT_EQ(RunCli("scan " + test::ShellQuote(Image()) + " --condition", &condition, nullptr), 0);
    for (const char* path : {"Many/z2", "Many/z3", "Many/z4"})
        EXPECT_NE(condition.find(std::string("\t") + path + "\toverwritten\n"), std::string::npos)
            << path;

    const std::string out = test::MakeTempDir();
    std::string text, err;
    // One item that can be saved is chosen along with one that cannot: the exit code is 1, yet the
    // good file must still be written.
    EXPECT_EQ(RunCli("recover " + test::ShellQuote(Image()) + " --to " + test::ShellQuote(out) +
                         " --select 'Many/z4' --select 'Fresh/New 1.txt'",
                     &text, &err),
              1);
    EXPECT_NE(err.find("Many/z4: its record now belongs to another file"), std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(out + "/Many/z4"));
    EXPECT_TRUE(fs::exists(out + "/Fresh/New 1.txt"));
    fs::remove_all(out);

    // cat has to fail without printing anything, so that the other file's bytes are not passed off
    // as those of Many/z4.
    EXPECT_NE(RunCli("cat " + test::ShellQuote(Image()) + " Many/z4", &text, &err), 0);
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace rekovo
