/*
 * Saves built item trees as ZIP archives and reads the results back with unzip, zipinfo, Python
 * and a small header walk, so the archives are judged by other programs as well as by the save's
 * own report. The fixture turns compression on, and its save() sets the destination and runs the
 * engine on whatever is ticked. Tests steer the engine through the context: archiveLimit and
 * tickedBytes decide on splitting, and archiveNumber carries the part numbering from one save to
 * the next. Answers to questions are queued in the recording front end before the save starts.
 */
#include "output/zip/zip_save.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <sstream>

#include "output/save_engine.h"
#include "output/zip/archive_writer.h"
#include "support/case_name.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"
#include "support/write_limit.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;
using Kind = RenameAnswer::Kind;

// A failing command is recorded as a test failure but does not stop the test, and whatever it
// printed is still returned.
std::string Output(const std::string& command) {
    std::string out;
    EXPECT_EQ(test::RunCommand(command, &out), 0) << command;
    return out;
}

// zipinfo -1 prints one name per line in archive order, so comparing the list also checks the
// order of the entries. A name with a line break would come out as two.
std::vector<std::string> Entries(const std::string& archive) {
    std::vector<std::string> names;
    std::istringstream lines(Output("zipinfo -1 " + test::ShellQuote(archive)));
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}

// Reads a little-endian number of up to four bytes; the caller keeps at + width within the string.
// The cast to uint8_t matters where char is signed, since a byte from 0x80 up would otherwise set
// the higher bits too. The bytes 0x55 0x54 give 0x5455.
uint32_t Le(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

struct ZipFixture : testing::Test {
    RecoveryContext ctx;
    RecordingFrontend ui;
    test::SaveTree tree{ctx};
    std::string out = test::MakeTempDir();
    ZipFixture() {
        ctx.frontend = &ui;
        ctx.compressOutput = true;
    }
    ~ZipFixture() override { fs::remove_all(out); }
    // Setting the destination on each call lets a test save elsewhere in between and come back to
    // out.
    SaveResult save() {
        SetDestination(ctx, out);
        return SaveTickedItems(ctx, SAVE_TO_FOLDER);
    }
};

TEST_F(ZipFixture, ArchiveHoldsTheWalkInOrderWithTheListedProperties) {
    ItemNode* docs = tree.folder(tree.root(), u"Docs");
    tree.file(docs, u"report.doc", 10, 9000);
    tree.folder(docs, u"Empty");
    tree.file(tree.root(), u"data.GZ", 20, 3000);
    tree.tickAll();
    // The total is set by hand to the sum of both files, 9000 + 3000.
    ctx.tickedBytes = 12000;
    EXPECT_EQ(save(), SaveResult::Completed);
    // The exact listing also shows that no staging folder is left behind, and the next check that
    // the destination no longer points into one.
    EXPECT_EQ(test::TreeListing(out), std::vector<std::string>{"VTR.zip"});
    EXPECT_EQ(ctx.destinationFolder, out + "/");
    std::string archive = out + "/VTR.zip";
    Output("unzip -tq " + test::ShellQuote(archive));
    EXPECT_EQ(Entries(archive),
              (std::vector<std::string>{"Docs/", "Docs/report.doc", "Docs/Empty/", "data.GZ"}));
    EXPECT_EQ(Output("unzip -p " + test::ShellQuote(archive) + " Docs/report.doc"),
              tree.content(10, 9000));

    std::string info = Output("zipinfo -v " + test::ShellQuote(archive));
    for (const char* shown :
         {"file system or operating system of origin:      NTFS",
          "version of encoding software:                   2.3",
          "minimum software version required to extract:   2.0",
          "compression sub-type (deflation):               maximum",
          "extended local header:                          no",
          "file last modified on (DOS date/time):          2004 May 17 00:00:00",
          "The local extra field has UTC/GMT modification/access/creation times",
          "MS-DOS file attributes (20 hex):                arc",
          "MS-DOS file attributes (10 hex):                dir",
          "non-MSDOS external file attributes:             818000 hex",
          "file security status:                           not encrypted"})
        EXPECT_NE(info.find(shown), std::string::npos) << shown;
    // data.GZ is stored as it is; report.doc deflated.
    size_t gz = info.find("data.GZ\n");
    ASSERT_NE(gz, std::string::npos);
    // The search starts at data.GZ because the folder entries before it are stored as well and
    // would satisfy it.
    EXPECT_NE(info.find("compression method:                             none (stored)", gz),
              std::string::npos);

    // Local headers: version 20, flags 0 for stored and 2 for deflated,
    // sizes filled in.
    std::string bytes = test::ReadWholeFile(archive);
    size_t at = 0;
    std::vector<std::pair<uint32_t, uint32_t>> flagsAndMethods;
    for (int entry = 0; entry < 4; ++entry) {
        ASSERT_EQ(Le(bytes, at, 4), 0x04034b50u);
        EXPECT_EQ(Le(bytes, at + 4, 2), 20u);
        flagsAndMethods.emplace_back(Le(bytes, at + 6, 2), Le(bytes, at + 8, 2));
        uint32_t compressed = Le(bytes, at + 18, 4);
        uint32_t nameLength = Le(bytes, at + 26, 2), extraLength = Le(bytes, at + 28, 2);
        // 17 bytes are two for the field's id, two for its length, one for its flags and three
        // times of four bytes.
        EXPECT_EQ(extraLength, 17u);  // the timestamp field with its three times
        EXPECT_EQ(Le(bytes, at + 30 + nameLength, 2), 0x5455u);
        // Entries follow one another without a gap, so the next header lies past the 30 fixed
        // bytes, the name, the extra field and the data. "Docs/" has no data and takes 30 + 5 + 17
        // = 52 bytes, which puts the second header at 52. A wrong size in a header would make the
        // signature check of the next round fail.
        at += 30 + nameLength + extraLength + compressed;
    }
    EXPECT_EQ(flagsAndMethods,
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {2, 8}, {0, 0}, {0, 0}}));
}

// Sibling folders of one name are one folder: the second is entered (an
// entry for each attempt), and only its files of a taken name collide.
TEST_F(ZipFixture, SiblingFoldersOfOneNameShareItAndOnlyFilesCollide) {
    ItemNode* first = tree.folder(tree.root(), u"Docs");
    tree.file(first, u"a.txt", 10, 10);
    ItemNode* second = tree.folder(tree.root(), u"Docs");
    tree.file(second, u"b.txt", 11, 10);
    tree.file(second, u"a.txt", 12, 10);
    tree.tickAll();
    // One answer is queued for the one expected collision, the second a.txt. b.txt has to go
    // through without a question.
    ui.renameAnswers.push_back({Kind::Rename, "a2.txt"});
    EXPECT_EQ(save(), SaveResult::Completed);
    EXPECT_EQ(ui.renameQuestions, (std::vector<std::pair<std::string, int>>{{"a.txt", EEXIST}}));
    EXPECT_EQ(Entries(out + "/VTR.zip"), (std::vector<std::string>{"Docs/", "Docs/a.txt", "Docs/",
                                                                   "Docs/b.txt", "Docs/a2.txt"}));
    ASSERT_EQ(ui.saveReports.size(), 1u);
    const SaveReport& report = ui.saveReports[0];
    // The archive has two "Docs/" entries, but the report counts the folder once.
    EXPECT_EQ(report.foldersSaved, 1u);
    ASSERT_EQ(report.renamed.size(), 1u);
    EXPECT_EQ(report.renamed[0].path, "Docs/a.txt");
    EXPECT_EQ(report.renamed[0].savedName, "a2.txt");
}

TEST_F(ZipFixture, LargeSelectionIsSplitIntoPartsThatContinueTheirNumbering) {
    // Two files of 1000 bytes fit under 2500 and a third would make 3000, so five files fall into
    // parts of two, two and one.
    ctx.archiveLimit = 2500;
    for (char16_t n = u'0'; n < u'5'; ++n) tree.file(tree.root(), {u'f', n}, 10 + (n - u'0'), 1000);
    tree.tickAll();
    ctx.tickedBytes = 5000;
    EXPECT_EQ(save(), SaveResult::Completed);
    EXPECT_EQ(test::TreeListing(out),
              (std::vector<std::string>{"VTR.part1.zip", "VTR.part2.zip", "VTR.part3.zip"}));
    EXPECT_EQ(Entries(out + "/VTR.part1.zip"), (std::vector<std::string>{"f0", "f1"}));
    EXPECT_EQ(Entries(out + "/VTR.part2.zip"), (std::vector<std::string>{"f2", "f3"}));
    EXPECT_EQ(Entries(out + "/VTR.part3.zip"), (std::vector<std::string>{"f4"}));
    for (const char* part : {"VTR.part1.zip", "VTR.part2.zip", "VTR.part3.zip"})
        Output("unzip -tq " + test::ShellQuote(out + "/" + part));

    // The next save goes on from part 4; a small one is VTR.zip, replaced.
    fs::create_directory(out + "/again");
    SetDestination(ctx, out + "/again");
    EXPECT_EQ(SaveTickedItems(ctx, SAVE_TO_FOLDER), SaveResult::Completed);
    EXPECT_EQ(test::TreeListing(out + "/again").front(), "VTR.part4.zip");
    // The same five files stay ticked; lowering the total below the limit is what selects the
    // plain VTR.zip name.
    ctx.tickedBytes = 100;
    // The three bytes of "old" are no archive, so the unzip test below passes only if the file was
    // really replaced.
    std::ofstream(out + "/VTR.zip") << "old";
    EXPECT_EQ(save(), SaveResult::Completed);
    Output("unzip -tq " + test::ShellQuote(out + "/VTR.zip"));
}

// A part that cannot be completed when the next one is opened is named in
// the report, and the save does not read as complete.
TEST_F(ZipFixture, PartThatFailsToCloseIsReported) {
    ctx.archiveLimit = 250;
    for (char16_t n = u'0'; n < u'5'; ++n) tree.file(tree.root(), {u'f', n}, 10 + (n - u'0'), 100);
    tree.tickAll();
    ctx.tickedBytes = 500;
    // A save moves the number on. It is kept so that the second run can be set back and produce
    // VTR.part1.zip again.
    const auto firstNumber = ctx.archiveNumber;
    fs::create_directory(out + "/whole");
    SetDestination(ctx, out + "/whole");
    ASSERT_EQ(SaveTickedItems(ctx, SAVE_TO_FOLDER), SaveResult::Completed);
    // The first run measures how large a complete part is, with two files of 100 bytes under the
    // limit of 250. The second run repeats it with a write limit derived from that size.
    const auto partBytes = fs::file_size(out + "/whole/VTR.part1.zip");
    ASSERT_GT(partBytes, 100u);  // the staged files still fit under the limit

    // The first part's end records are its last bytes: one byte short of
    // its size, its closing fails and its entries are written.
    ctx.archiveNumber = firstNumber;
    // With the first run's report removed, index 0 below belongs to the second run.
    ui.saveReports.clear();
    fs::create_directory(out + "/short");
    SetDestination(ctx, out + "/short");
    SaveResult result;
    {
        // The limit lasts only for this block, so result is declared outside it and the checks
        // that follow run without a limit. partBytes is above 100, so even one byte less leaves
        // room for each 100-byte file.
        test::WriteLimit limit(partBytes - 1);
        result = SaveTickedItems(ctx, SAVE_TO_FOLDER);
    }
    EXPECT_EQ(result, SaveResult::Incomplete);
    ASSERT_EQ(ui.saveReports.size(), 1u);
    const auto& notSaved = ui.saveReports[0].notSaved;
    ASSERT_FALSE(notSaved.empty());
    // A failed part is listed by the full path of the archive, whereas a file is listed by its
    // path below the root.
    EXPECT_EQ(notSaved[0].path, out + "/short/VTR.part1.zip");
    EXPECT_EQ(notSaved[0].reason, "the archive could not be completed");
}

struct TooLargeCase {
    const char* name;
    Answer answer;
    std::vector<std::string> expected;
    SaveResult result;  // No leaves the file out: the save is not complete
};

// ZipFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TooLarge : public ZipFixture, public testing::WithParamInterface<TooLargeCase> {};

TEST_P(TooLarge, FileAtTheLimitIsOfferedUncompressed) {
    // The file is exactly as large as the limit, which shows that a size equal to it is already
    // too large.
    ctx.archiveLimit = 2000;
    ItemNode* docs = tree.folder(tree.root(), u"Docs");
    tree.file(docs, u"big.bin", 10, 2000);
    tree.tickAll();
    ui.messageAnswers.push_back(GetParam().answer);
    EXPECT_EQ(save(), GetParam().result);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "big.bin file cannot be saved in Compressed form.\nDo you want to save this in "
              "uncompressed form?");
    EXPECT_EQ(ui.messages[0].caption, "Information");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(test::TreeListing(out), GetParam().expected);
    // With either answer the archive holds just the folder. After Yes, big.bin lies beside VTR.zip
    // and not in a Docs folder.
    EXPECT_EQ(Entries(out + "/VTR.zip"), std::vector<std::string>{"Docs/"});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TooLarge,
    testing::Values(TooLargeCase{"Yes", Answer::Yes, {"VTR.zip", "big.bin"}, SaveResult::Completed},
                    TooLargeCase{"No", Answer::No, {"VTR.zip"}, SaveResult::Incomplete}),
    test::CaseName());

// A folder and a plain file both count as taken names. Neither may be reused or removed, so both
// are still there afterwards, and the staging folder that was made under another name is not.
TEST_F(ZipFixture, StagingFolderTakesTheFirstFreeName) {
    fs::create_directory(out + "/$VTR");
    std::ofstream(out + "/$VTR0") << "x";
    tree.file(tree.root(), u"a.txt", 10, 10);
    tree.tickAll();
    EXPECT_EQ(save(), SaveResult::Completed);
    EXPECT_EQ(test::TreeListing(out), (std::vector<std::string>{"$VTR/", "$VTR0", "VTR.zip"}));
    EXPECT_EQ(ctx.destinationFolder, out + "/");
}

// Folders nested deeper than an entry name can reach (its length is a
// 16-bit field): 300 levels of 250-byte names, of which the first 261 fit.
// The first that does not is listed as not saved, with what lies below it,
// and no folder is counted that the archive does not hold.
TEST_F(ZipFixture, FolderTooDeepForAnEntryNameIsListedNotCounted) {
    constexpr int kLevels = 300;
    const std::u16string name(250, u'd');
    // Each level costs its 250 bytes and a slash, so 65,535 / 251 gives 261 levels, or 65,511
    // bytes.
    const size_t fitting = kMaxEntryNameBytes / (name.size() + 1);
    ItemNode* folder = tree.root();
    ItemNode* lastFitting = nullptr;
    for (int level = 1; level <= kLevels; ++level) {
        folder = tree.folder(folder, name);
        if (size_t(level) == fitting) lastFitting = folder;
    }
    tree.file(lastFitting, u"in.txt", 10, 10);  // 65,517 bytes with its folders: fits
    tree.file(folder, u"bottom.txt", 11, 10);
    tree.tickAll();
    EXPECT_EQ(save(), SaveResult::Incomplete);
    ASSERT_EQ(ui.saveReports.size(), 1u);
    const SaveReport& report = ui.saveReports[0];
    EXPECT_EQ(report.foldersSaved, fitting);
    EXPECT_EQ(report.filesSaved, 1u);
    // One entry stands for the whole branch: the deeper folders and bottom.txt are not listed
    // separately.
    ASSERT_EQ(report.notSaved.size(), 1u);
    // The path of level 262 is reported without a trailing slash, hence 262 * 251 - 1 = 65,761
    // bytes.
    EXPECT_EQ(report.notSaved[0].path.size(), (fitting + 1) * (name.size() + 1) - 1);
    EXPECT_EQ(report.notSaved[0].reason,
              "its path is too long for a ZIP archive (more than 65,535 bytes)");
    EXPECT_TRUE(ui.messages.empty());

    // unzip cuts names past its own path limit (with a warning), so
    // Python's zipfile reads the archive here, CRCs included.
    EXPECT_EQ(Output("python3 -c 'import sys, zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "names = [len(i.filename) for i in z.infolist()]\n"
                     "print(len(names), max(names), z.testzip())' " +
                     test::ShellQuote(out + "/VTR.zip")),
              std::to_string(fitting + 1) + " " + std::to_string(fitting * (name.size() + 1) + 6) +
                  " None\n");
    EXPECT_EQ(test::TreeListing(out), std::vector<std::string>{"VTR.zip"})
        << "the staging folder is gone";
}

// A null archive from a failed create can be passed on: adding to it returns an error code for the
// file.
TEST(ArchiveWriter, MissingArchiveFailsEveryFile) {
    EXPECT_EQ(ArchiveCreate("/nonexistent-folder/VTR.zip"), nullptr);
    EXPECT_NE(ArchiveAddFile(nullptr, "a", AT_FDCWD, "a", 0), 0);
}

// Only the last suffix counts, with case ignored, and it needs its dot: "a.gz.txt" and a bare
// "zip" are deflated. So is "a.7z", as its suffix is not among the stored ones.
TEST(ArchiveWriter, StoredSuffixes) {
    for (const char* name :
         {"a.Z", "a.zip", "b.ZOO", "c.arc", "d.lzh", "e.arj", "data.GZ", "f.tgz"})
        EXPECT_TRUE(IsStoredName(name)) << name;
    for (const char* name : {"a.gz.txt", "zip", "a.tar", "a.7z"})
        EXPECT_FALSE(IsStoredName(name)) << name;
}

}  // namespace
}  // namespace rekovo
