// The save's report: a stop in the middle of a file, unreadable sectors
// under a file, files skipped after a failed one; and how the command line
// prints it.

#include "output/save_report.h"
#include "output/save_report_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "cli/save_report_printer.h"
#include "cli/terminal_frontend.h"
#include "disk/fault_device.h"
#include "engine/fat/fat_geometry.h"
#include "output/dos_time.h"
#include "output/save_engine.h"
#include "output/save_job.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// Asks the running save to stop once it has served `reads` reads, as Stop
// or Ctrl-C would in the middle of a file.
class StopAfterReads : public BlockDevice {
public:
    // Takes over the inner device but only refers to the context. The tests store the wrapper in
    // that same context, which therefore outlives it.
    StopAfterReads(std::unique_ptr<BlockDevice> inner, RecoveryContext& ctx, int reads)
        : inner_(std::move(inner)), ctx_(ctx), left_(reads) {}
    // The stop is raised after the inner read, so the last counted read still delivers its data
    // and that piece can be written. Failed reads count too. Later reads take left_ below zero, so
    // the flag is lowered only once.
    int readAt(void* buffer, size_t count, uint64_t offset) override {
        int error = inner_->readAt(buffer, count, offset);
        if (--left_ == 0) ctx_.keepRunning = 0;
        return error;
    }
    uint64_t sizeBytes() const override { return inner_->sizeBytes(); }

private:
    std::unique_ptr<BlockDevice> inner_;
    RecoveryContext& ctx_;
    int left_;
};

class SaveReportRun : public testing::Test {
protected:
    RecoveryContext ctx;
    RecordingFrontend ui;
    test::SaveTree tree{ctx};
    std::string out = test::MakeTempDir();

    SaveReportRun() { ctx.frontend = &ui; }
    ~SaveReportRun() override { fs::remove_all(out); }

    // Ticks everything and runs the whole job, so a test must add its items first. It expects
    // exactly one report, so a test that saves twice has to clear the list in between. The runs
    // here are stopped or incomplete, hence no box may claim success.
    SaveResult save(bool zip) {
        tree.tickAll();
        ctx.compressOutput = zip;
        SetDestination(ctx, out);
        SaveResult result = RunSaveJob(ctx);
        EXPECT_EQ(ui.saveReports.size(), 1u);
        for (const RecordingFrontend::Message& m : ui.messages)
            EXPECT_EQ(m.text.find("completed successfully"), std::string::npos) << m.text;
        return result;
    }
    // Valid only after save(), as the list is empty before and back() needs an element.
    const SaveReport& report() { return ui.saveReports.back(); }

    // Gives a DOS date as the Unix seconds that stat reports. It starts from 0, so a date the
    // conversion leaves alone gives 0.
    static int64_t ItemTime(uint16_t date) {
        int64_t seconds = 0;
        DosDateToUnixTime(date, seconds);
        return seconds;
    }
};

constexpr uint64_t kBigSize = 20 * test::kSaveClusterBytes;  // two reads of 16 clusters
// Each file reads its FAT sector, then its data: the fourth read is the
// first piece of the second file.
constexpr int kReadsUntilStop = 4;

TEST_F(SaveReportRun, StopInTheMiddleOfAFileLeavesItIncompleteAndUndated) {
    ItemNode* docs = tree.folder(tree.root(), u"Docs");
    tree.file(docs, u"first.txt", 40, 100);
    tree.file(docs, u"big.bin", 3, kBigSize);
    tree.file(docs, u"never.txt", 50, 100);
    // Wrapped once the files are added, so the count starts with the save. Reads 1 and 2 serve
    // first.txt, 3 is the FAT sector of big.bin and 4 its first 16 clusters; the remaining 4
    // clusters are not written.
    ctx.deviceHandle =
        std::make_unique<StopAfterReads>(std::move(ctx.deviceHandle), ctx, kReadsUntilStop);
    EXPECT_EQ(save(false), SaveResult::Stopped);
    ASSERT_EQ(report().incomplete.size(), 1u);
    const SaveReport::Incomplete& cut = report().incomplete[0];
    EXPECT_EQ(cut.path, "Docs/big.bin");
    EXPECT_EQ(cut.size, kBigSize);
    EXPECT_EQ(cut.writtenBytes, 16 * test::kSaveClusterBytes);
    // The cut file is listed as incomplete and is not counted as saved as well.
    EXPECT_EQ(report().filesSaved, 1u);
    struct stat info {};
    ASSERT_EQ(stat((out + "/Docs/big.bin").c_str(), &info), 0);
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), cut.writtenBytes);
    // Only a file written in full gets the date found on the source, as first.txt does below.
    EXPECT_NE(info.st_mtim.tv_sec, ItemTime(test::kTestDate))
        << "a partial file keeps no found date";
    ASSERT_EQ(stat((out + "/Docs/first.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, ItemTime(test::kTestDate));
    EXPECT_FALSE(fs::exists(out + "/Docs/never.txt"));
    // A file the walk did not reach is still named in the report, with the reason, although
    // nothing of it exists in the destination.
    ASSERT_EQ(report().notSaved.size(), 1u);
    EXPECT_EQ(report().notSaved[0].path, "Docs/never.txt");
    EXPECT_EQ(report().notSaved[0].reason, "not reached: the save was stopped");
}

TEST_F(SaveReportRun, StopInTheMiddleOfAFileInAZipSaveLeavesAValidArchive) {
    ItemNode* docs = tree.folder(tree.root(), u"Docs");
    tree.file(docs, u"first.txt", 40, 100);
    tree.file(docs, u"big.bin", 3, kBigSize);
    ctx.deviceHandle =
        std::make_unique<StopAfterReads>(std::move(ctx.deviceHandle), ctx, kReadsUntilStop);
    EXPECT_EQ(save(true), SaveResult::Stopped);
    // Unlike in a folder save, the cut file does not stay as a partial one: it has no entry in the
    // archive and is listed as not saved.
    ASSERT_EQ(report().notSaved.size(), 1u);
    EXPECT_EQ(report().notSaved[0].path, "Docs/big.bin");
    EXPECT_EQ(report().notSaved[0].reason, "the save was stopped while it was being written");
    EXPECT_EQ(test::TreeListing(out), std::vector<std::string>{"VTR.zip"});
    std::string listing;
    // The Z1 option prints just the entry names, one to a line. Exit code 0 shows that the archive
    // was properly closed despite the stop.
    EXPECT_EQ(test::RunCommand("unzip -Z1 " + test::ShellQuote(out + "/VTR.zip"), &listing), 0);
    EXPECT_EQ(listing, "Docs/\nDocs/first.txt\n");
}

TEST_F(SaveReportRun, BadSectorUnderAFileIsSavedAsZerosAndListed) {
    tree.file(tree.root(), u"good.txt", 40, 100);
    tree.file(tree.root(), u"bad.bin", 10, 3000);
    // The tree's device is expected to be the fault-injecting one. The cast only borrows it; the
    // context keeps the ownership.
    auto* faults = dynamic_cast<FaultInjectingDevice*>(ctx.deviceHandle.get());
    ASSERT_NE(faults, nullptr);
    const uint64_t sector = FatClusterLba(ctx.volume, 10) + 2;  // bytes 1024..1535
    faults->failSector(sector, EIO);
    // The fault stays set, so the folder save and the zip save meet the same bad sector and must
    // report it alike.
    for (bool zip : {false, true}) {
        ui.saveReports.clear();
        // The destination must exist and be empty for the second round, or bad.bin from the first
        // would already hold the name.
        fs::remove_all(out);
        fs::create_directory(out);
        EXPECT_EQ(save(zip), SaveResult::Incomplete);
        ASSERT_EQ(report().incomplete.size(), 1u);
        EXPECT_EQ(report().incomplete[0].path, "bad.bin");
        // One sector of 512 bytes is lost, yet all 3000 bytes are written, because zeros take the
        // place of the missing ones.
        EXPECT_EQ(report().incomplete[0].unreadableBytes, 512u);
        EXPECT_EQ(report().incomplete[0].writtenBytes, 3000u);
        // Only good.txt; a file with zeros filled in does not count as saved.
        EXPECT_EQ(report().filesSaved, 1u);
        std::string bytes;
        if (zip) {
            // The p option sends the content of the entry to standard output, where it can be
            // compared like the plain file.
            EXPECT_EQ(test::RunCommand(
                          "unzip -p " + test::ShellQuote(out + "/VTR.zip") + " bad.bin", &bytes),
                      0);
        } else {
            bytes = test::ReadWholeFile(out + "/bad.bin");
        }
        std::string expected = tree.content(10, 3000);
        // Only bytes 1024 up to 1536 are zeros. What follows must be the real content, so reading
        // goes on behind the bad sector.
        std::fill(expected.begin() + 1024, expected.begin() + 1536, '\0');
        EXPECT_EQ(bytes, expected) << zip;
    }
}

TEST_F(SaveReportRun, AFileWithNoContentToReadIsListedIncomplete) {
    ItemNode* docs = tree.folder(tree.root(), u"Docs");
    // A first cluster past the volume: nothing is read, the file stays empty.
    tree.file(docs, u"unreadable.bin", 5000, 100);
    tree.file(docs, u"after.txt", 40, 100);
    // A file that yields nothing does not end the save: after.txt is still written, and the
    // outcome is Incomplete and not Failed.
    EXPECT_EQ(save(false), SaveResult::Incomplete);
    ASSERT_EQ(report().incomplete.size(), 1u);
    EXPECT_EQ(report().incomplete[0].path, "Docs/unreadable.bin");
    EXPECT_EQ(report().incomplete[0].writtenBytes, 0u);
    EXPECT_EQ(report().filesSaved, 1u);
    // Docs counts as saved even though a file in it is incomplete.
    EXPECT_EQ(report().foldersSaved, 1u);
}

TEST(SaveReportText, SummaryThenTheLists) {
    SaveReport report;
    report.destination = "/out";
    report.filesSaved = 3;
    report.foldersSaved = 1;
    // A KB is 1024 bytes here, so this prints as 2.00 KB.
    report.bytesSaved = 2048;
    report.leftOut = {"Docs/a.txt"};
    report.notSaved = {{"Docs/b.txt", "No such file or directory"}};
    // The fields are path, size, bytes written and bytes unreadable. Written below size gives "cut
    // short", unreadable above 0 gives the note on zeros, and both.bin gets both, joined by a
    // semicolon.
    report.incomplete = {
        {"big.bin", 1000, 400, 0}, {"bad.bin", 3000, 3000, 512}, {"both.bin", 100, 50, 10}};
    // Found paths come as listed (FoundPath); saved names as they are on the destination.
    report.shortened = {{"long.txt", "lo~12345678.txt"},
                        {"new\\nline.txt", "new\nline.txt"},
                        {"\\x1b]0;x\\x07.txt", "\x1b]0;x\x07.txt"}};
    EXPECT_EQ(
        cli::SaveReportText(report),
        "3 files and 1 folder saved, 2.00 KB, to /out\n"
        "Not saved (1):\n"
        "  Docs/b.txt: No such file or directory\n"
        "Saved incomplete (3):\n"
        "  big.bin: cut short at 400 of 1000 bytes\n"
        "  bad.bin: 512 bytes could not be read from the source and are zeros\n"
        "  both.bin: cut short at 50 of 100 bytes; 10 bytes could not be read from the source "
        "and are zeros\n"
        "Left out, as the collision policy chose (1):\n"
        "  Docs/a.txt\n"
        "Saved under a shorter name (3):\n"
        "  long.txt -> lo~12345678.txt\n"
        "  new\\nline.txt -> new\\nline.txt\n"
        "  \\x1b]0;x\\x07.txt -> \\x1b]0;x\\x07.txt\n");
    // Empty lists print no heading, and exactly one file takes the singular. 10 bytes are 0.0098
    // KB, rounded to 0.01.
    EXPECT_EQ(cli::SaveReportText(SaveReport{"/x", 1, 0, 10, {}, {}, {}, {}, {}, {}}),
              "1 file and 0 folders saved, 0.01 KB, to /x\n");
}

// The headline above the report says what the counts say.
TEST(SaveReportText, HeadlineFollowsTheCounts) {
    // The name is only printed when a case fails, to tell which one it was.
    struct Case {
        const char* name;
        SaveReport report;
        const char* headline;
    };
    SaveReport skippedAll;
    skippedAll.leftOut = {"a.txt", "b.txt"};
    // Starts from the two left-out items and adds one saved file; that alone changes the headline
    // from nothing saved to saved with exceptions.
    SaveReport someSkipped = skippedAll;
    someSkipped.filesSaved = 1;
    SaveReport renamed;
    renamed.filesSaved = 1;
    renamed.renamed.push_back({"a.txt", "a.txt", "10a.txt", false, 0, 5});
    // Has an item left out as well as one not saved. The failure must win, as the milder headline
    // would hide it.
    SaveReport missing;
    missing.filesSaved = 3;
    missing.leftOut = {"c.txt"};
    missing.notSaved.push_back({"b.txt", "why"});
    SaveReport plain;
    // A single folder without files is enough for the headline of a full save.
    plain.foldersSaved = 1;
    SaveReport overwritten;
    overwritten.filesSaved = 2;
    // The file is counted as saved, yet its content may belong to others, so the headline must not
    // be the plain one.
    overwritten.notGood.push_back({"old/b.bin", FileCondition::PartlyOverwritten, 4, 8});
    const Case cases[] = {
        {"SkipAll", skippedAll,
         "Nothing was saved: every item was left out, as the collision policy chose."},
        {"SomeSkipped", someSkipped,
         "Every item was saved except those left out, as the collision policy chose."},
        {"Renamed", renamed, "Every item was saved; some under another name."},
        {"Missing", missing, "Not every item was saved in full."},
        {"Nothing", SaveReport{}, "Nothing was saved."},
        {"Plain", plain, "Every item was saved."},
        {"FromClustersOthersHold", overwritten,
         "Every item was saved; some from clusters that other files now hold."},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveReportHeadline(c.report), c.headline) << c.name;
}

TEST(SaveReportText, RenamedItemsAreListedWithTheirOldAndNewName) {
    SaveReport report;
    report.destination = "/x";
    report.filesSaved = 2;
    // Found path, the name that was taken, the new name. With the flag false, the line says
    // nothing about the file already there.
    report.renamed.push_back({"Docs/a.txt", "a.txt", "17a.txt", false, 0, 5});
    // With the flag true, the two sizes describe the file already there: 4096 of 9000 bytes,
    // perhaps left by an earlier save.
    report.renamed.push_back({"Docs/b.bin", "b.bin", "b2.bin", true, 4096, 9000});
    // bytesSaved was not set, so the summary shows 0.00 KB: the total is not worked out from the
    // sizes in the list.
    EXPECT_EQ(SaveReportText(report, NameEscaping::Listed),
              "2 files and 0 folders saved, 0.00 KB, to /x\n"
              "Saved under another name, as the name was taken (2):\n"
              "  Docs/a.txt: a.txt -> 17a.txt\n"
              "  Docs/b.bin: b.bin -> b2.bin (the file b.bin already there has 4096 of 9000 bytes, "
              "perhaps cut short by an earlier save; it was kept)\n");
}

// Off a terminal nothing is left out by a default answer: the too-large
// question is answered Yes.
TEST(TerminalQuestions, YesNoOffATerminalIsYes) {
    // Keeps a second descriptor for the real standard input, so that it can be put back after the
    // swap.
    int saved = dup(STDIN_FILENO);
    FILE* null = std::fopen("/dev/null", "r");
    ASSERT_NE(null, nullptr);
    dup2(fileno(null), STDIN_FILENO);
    // Made after the swap, so it meets /dev/null whether it looks at the input when created or
    // when asked.
    cli::TerminalFrontend ui;
    Answer answer = ui.message("big.bin file cannot be saved in Compressed form.", "Information",
                               Icon::Question, Buttons::YesNo);
    // Put back before the check, so the tests that follow have their input again even if this one
    // fails.
    dup2(saved, STDIN_FILENO);
    close(saved);
    std::fclose(null);
    EXPECT_EQ(answer, Answer::Yes);
}

}  // namespace
}  // namespace rekovo
