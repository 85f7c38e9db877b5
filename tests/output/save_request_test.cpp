/*
 * Runs whole save requests against a built item tree and a temporary folder, then checks the
 * returned result together with what lies on disk. SaveWithOptions turns the options into ticks on
 * the tree, unless keepTicks is set, and saves what is ticked, so each test adds its nodes and
 * options before calling it. The DestinationFolder tests work on paths instead and compare the
 * folder or the error text that comes back.
 */
#include "output/save_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/item_tree.h"
#include "output/save_job.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// ctx is declared before tree, which is built on it, and so is also destroyed after it. The output
// folder is removed with the fixture, even when a failed assertion ends the test early.
struct SaveRequestFixture : testing::Test {
    RecoveryContext ctx;
    RecordingFrontend ui;
    test::SaveTree tree{ctx};
    std::string out = test::MakeTempDir();
    SaveOptions options;

    SaveRequestFixture() {
        ctx.frontend = &ui;
        options.destination = out;
    }
    ~SaveRequestFixture() override { fs::remove_all(out); }
};

TEST_F(SaveRequestFixture, SavesTheSelectionWithoutTheExcludedTypes) {
    ItemNode* a = tree.folder(tree.root(), u"A");
    tree.file(a, u"keep.txt", 10, 3);
    tree.file(a, u"drop.JPG", 11, 3);
    tree.file(tree.root(), u"other.txt", 12, 3);
    // The pattern ignores case and reaches below the folder: "a" names A, so its two files are
    // selected and other.txt beside it is not. Leaving out the JPG brings the count down to 1.
    options.select = {u"a"};
    // A leading dot and a repeated type name the one type.
    options.excludedTypes = {u".jpg", u"jpg"};
    const SaveRequestResult saved = SaveWithOptions(ctx, options);
    EXPECT_FALSE(saved.nothingSelected);
    EXPECT_EQ(saved.result, SaveResult::Completed);
    EXPECT_TRUE(fs::exists(out + "/A/keep.txt"));
    EXPECT_FALSE(fs::exists(out + "/A/drop.JPG"));
    EXPECT_FALSE(fs::exists(out + "/other.txt"));
    EXPECT_EQ(ctx.tickedFileCount, 1u);
}

TEST_F(SaveRequestFixture, NothingMatchingWritesNothing) {
    tree.file(tree.root(), u"a.txt", 10, 3);
    options.select = {u"absent"};
    EXPECT_TRUE(SaveWithOptions(ctx, options).nothingSelected);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SaveRequestFixture, EmptyLostFolderIsNotMade) {
    tree.file(tree.root(), u"a.txt", 10, 3);
    // The fixed "Lost" folder is the root's last child.
    ASSERT_EQ(LostFolder(ctx), tree.folder(tree.root(), u"Lost"));
    EXPECT_EQ(SaveWithOptions(ctx, options).result, SaveResult::Completed);
    EXPECT_TRUE(fs::exists(out + "/a.txt"));
    EXPECT_FALSE(fs::exists(out + "/Lost"));
}

TEST_F(SaveRequestFixture, KeptTicksAreSavedAsTheyStand) {
    tree.file(tree.root(), u"ticked.txt", 10, 3)->ticked = 1;
    tree.file(tree.root(), u"plain.txt", 11, 3);
    // Ticks set by hand do not spread upwards, so the root gets its own.
    tree.root()->ticked = 1;
    options.keepTicks = true;
    options.select = {u"plain.txt"};  // not looked at
    EXPECT_EQ(SaveWithOptions(ctx, options).result, SaveResult::Completed);
    EXPECT_TRUE(fs::exists(out + "/ticked.txt"));
    EXPECT_FALSE(fs::exists(out + "/plain.txt"));
}

TEST(DestinationFolder, MadeWithItsParentsAndGivenInFull) {
    const std::string base = test::MakeTempDir();
    std::string folder, error;
    ASSERT_TRUE(MakeDestinationFolder(base + "/x/../y/z", "", folder, error)) << error;
    // The ".." cancels x, which leaves y/z. The base goes through canonical because a temporary
    // folder may itself be reached through a symbolic link.
    EXPECT_EQ(folder, fs::canonical(base).string() + "/y/z");
    EXPECT_TRUE(fs::is_directory(folder));
    std::ofstream(base + "/file") << "x";
    EXPECT_FALSE(MakeDestinationFolder(base + "/file", "", folder, error));
    // rfind from position 0 can match only at the very start, so this is a prefix test that leaves
    // the wording after the path open.
    EXPECT_EQ(error.rfind(base + "/file: ", 0), 0u) << error;
    // Below a file: refused before anything is made.
    EXPECT_FALSE(MakeDestinationFolder(base + "/file/a/b", "", folder, error));
    EXPECT_EQ(error, base + "/file/a/b: Not a directory");
    EXPECT_EQ(DestinationRefusal(base + "/file/a/b", ""), error);
    fs::remove_all(base);
}

// A read-only file system is told by the check, which makes nothing; the
// engine refuses it the same way when a front end did not ask first.
TEST(DestinationFolder, ReadOnlyFileSystemIsRefusedWithItsPath) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
    const std::string base = test::MakeTempDir();
    if (test::RunCommand("mount -t tmpfs -o ro,size=1m tmpfs " + test::ShellQuote(base), nullptr) !=
        0) {
        // Skipping returns at once and no fixture cleans up here, so the folder is removed first.
        fs::remove_all(base);
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
    std::string folder, error;
    EXPECT_FALSE(MakeDestinationFolder(base + "/new/folder", "", folder, error));
    EXPECT_EQ(error, base + "/new/folder: Read-only file system");
    EXPECT_FALSE(fs::exists(base + "/new"));

    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    test::SaveTree tree(ctx);
    tree.file(tree.root(), u"a.txt", 10, 3);
    tree.tickAll();
    // base exists already, so it is the read-only mount and not a missing folder that stops the
    // save.
    SetDestination(ctx, base);
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Failed);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].text, base + ": Read-only file system");
    // A directory cannot be removed while something is mounted on it, so the unmount comes first.
    test::RunCommand("umount " + test::ShellQuote(base), nullptr);
    fs::remove_all(base);
}

}  // namespace
}  // namespace rekovo
