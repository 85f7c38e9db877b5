/*
 * Saves small trees of ticked items into a temporary folder and checks what arrives on the file
 * system, along with the counts and messages recorded on the way. A test adds its items, ticks
 * them and only then saves, because the walk takes just what is ticked. Most tests go through the
 * fixture's save(), which calls the engine directly; the job tests call RunSaveJob, which adds the
 * closing box and the status line. The context is shared by the tree, the saver and the recording
 * frontend, so a flag or count set on it before the save steers that save.
 */
#include "output/save_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "output/delete_folder_tree.h"
#include "output/save_job.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// ctx is declared before tree because the tree is built on a reference to it; the order of these
// members matters.
struct SaveFixture : testing::Test {
    RecoveryContext ctx;
    RecordingFrontend ui;
    test::SaveTree tree{ctx};
    std::string out = test::MakeTempDir();

    SaveFixture() { ctx.frontend = &ui; }
    ~SaveFixture() override { fs::remove_all(out); }

    SaveResult save() {
        SetDestination(ctx, out);
        return SaveTickedItems(ctx, SAVE_TO_FOLDER);
    }
};

TEST_F(SaveFixture, RebuildsTickedFoldersAndFilesWithTheirContentAndDates) {
    ItemNode* docs = tree.folder(tree.root(), u"Docs");
    // A DOS date: years since 1980 from bit 9 up, the month in bits 5 to 8, the day in the low
    // five. 24, 2 and 29 give a leap day.
    tree.file(docs, u"report.doc", 10, 5000, (24 << 9) | (2 << 5) | 29);  // 2004-02-29
    ItemNode* sub = tree.folder(docs, u"Sub");
    tree.file(sub, u"deep.txt", 20, 7, test::kTestDate, 0);
    tree.folder(tree.root(), u"Empty");
    tree.file(tree.root(), u"skipped.txt", 30, 10);
    tree.tickAll();
    // Siblings stand in the order they were added: Docs, Empty, skipped.txt.
    tree.root()->firstChild->nextSibling->nextSibling->ticked = 0;  // skipped.txt
    // Set by hand after the untick: report.doc and deep.txt remain. It returns as the second
    // number of the last progress call, while the first counts Docs, Sub, Empty and the two files.
    ctx.tickedFileCount = 2;

    EXPECT_EQ(save(), SaveResult::Completed);
    EXPECT_EQ(test::TreeListing(out),
              (std::vector<std::string>{"Docs/", "Docs/Sub/", "Docs/Sub/deep.txt",
                                        "Docs/report.doc", "Empty/"}));
    struct stat info {};
    ASSERT_EQ(stat((out + "/Docs/report.doc").c_str(), &info), 0);
    // Midnight in UTC, with no shift for the local time zone.
    EXPECT_EQ(info.st_mtim.tv_sec, 1078012800);  // 2004-02-29 00:00:00 UTC
    EXPECT_EQ(info.st_atim.tv_sec, 1078012800);
    EXPECT_EQ(info.st_mtim.tv_nsec, 0);
    ASSERT_EQ(stat((out + "/Docs/Sub/deep.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1084752000);  // 2004-05-17
    // The same first cluster and size as given to tree.file, which lets the tree produce the
    // expected bytes again.
    EXPECT_EQ(test::ReadWholeFile(out + "/Docs/report.doc"), tree.content(10, 5000));
    EXPECT_EQ(test::ReadWholeFile(out + "/Docs/Sub/deep.txt"), tree.content(20, 7));
    // Every ticked item is a progress step, folders too; the saver says where.
    EXPECT_EQ(ctx.savedItemCount, 5u);
    EXPECT_EQ(ui.progressCalls.back(), std::make_pair(5u, 2u));
    EXPECT_EQ(ui.saveTargets, std::vector<uint32_t>{SAVE_TO_FOLDER});
    EXPECT_EQ(ctx.workingFolder, -1);
    EXPECT_EQ(ctx.currentOutputFile, -1);
    EXPECT_TRUE(ctx.currentFolderPath.empty());
}

TEST_F(SaveFixture, UndatedFileKeepsTheTimesTheSystemGaveIt) {
    tree.file(tree.root(), u"a.txt", 10, 3, 0, 0);
    tree.tickAll();
    std::time_t before = std::time(nullptr);
    EXPECT_EQ(save(), SaveResult::Completed);
    struct stat info {};
    ASSERT_EQ(stat((out + "/a.txt").c_str(), &info), 0);
    // Not strictly greater, as the file can be made within the second in which before was taken.
    EXPECT_GE(info.st_mtim.tv_sec, before);
}

TEST_F(SaveFixture, StopEndsTheWalkAndReportsStopped) {
    tree.file(tree.root(), u"a.txt", 10, 3);
    tree.tickAll();
    // The engine does not raise the flag itself, so a save that starts with it down writes
    // nothing.
    ctx.keepRunning = 0;
    EXPECT_EQ(save(), SaveResult::Stopped);
    EXPECT_TRUE(test::TreeListing(out).empty());
}

TEST_F(SaveFixture, TenThousandFoldersDeepAreSavedAndDeleted) {
    ItemNode* folder = tree.root();
    // The path to the bottom has about 20000 characters, more than Linux accepts in one call. So
    // bottom.txt is not opened by path below; the count of 10000 folders and 2 files vouches for
    // it.
    for (int depth = 0; depth < 10000; ++depth) folder = tree.folder(folder, u"d");
    tree.file(folder, u"bottom.txt", 10, 100);
    tree.file(tree.root(), u"after.txt", 11, 10);  // visited after the deep branch
    tree.tickAll();
    EXPECT_EQ(save(), SaveResult::Completed);
    EXPECT_EQ(ctx.savedItemCount, 10002u);
    EXPECT_EQ(test::ReadWholeFile(out + "/after.txt"), tree.content(11, 10));
    std::string deep = out + "/d";
    EXPECT_TRUE(fs::is_directory(deep));
    DeleteFolderTree(out + "/d");
    EXPECT_FALSE(fs::exists(deep));
    EXPECT_TRUE(fs::exists(out + "/after.txt"));
}

TEST_F(SaveFixture, DeleteFolderTreeRemovesFilesFoldersAndLinksWithoutFollowing) {
    // Lies outside the tree to be deleted and is reachable from it only through the link.
    // Following the link would delete precious.
    std::string keep = test::MakeTempDir();
    std::ofstream(keep + "/precious") << "x";
    fs::create_directories(out + "/t/a/b");
    std::ofstream(out + "/t/a/b/f") << "y";
    std::ofstream(out + "/t/g") << "z";
    fs::create_directory_symlink(keep, out + "/t/link");
    DeleteFolderTree(out + "/t");
    EXPECT_FALSE(fs::exists(out + "/t"));
    EXPECT_TRUE(fs::exists(keep + "/precious"));
    fs::remove_all(keep);
}

TEST_F(SaveFixture, JobAnnouncesOnlyACompletedSave) {
    tree.file(tree.root(), u"a.txt", 10, 3);
    tree.tickAll();
    SetDestination(ctx, out);
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Completed);
    // Exactly one box: a completed save brings no other message.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kSaveCompletedText);
    EXPECT_EQ(ui.messages[0].caption, "Information");
    EXPECT_EQ(ui.statusLines, std::vector<std::string>{"Saving operation completed"});
}

TEST_F(SaveFixture, MissingDestinationIsAnErrorNotASuccess) {
    tree.file(tree.root(), u"a.txt", 10, 3);
    tree.tickAll();
    SetDestination(ctx, out + "/absent");
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Failed);
    // The cause comes first, then the notice that the save ended early; the missing folder is not
    // created.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_EQ(ui.messages[1].text, kSaveEndedEarlyText);
}

}  // namespace
}  // namespace rekovo
