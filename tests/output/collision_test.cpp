/*
 * Settles what happens when a saved file's name is already taken at the destination. SaveTree
 * supplies ticked items with keys and known bytes, RecordingFrontend plays the user with queued
 * answers, and SaveTickedItems does the work between them. The outcome is read from the folder
 * listing, the questions asked and the save report. The policies for skipping or renaming all live
 * in the context, so they outlast a single save, and several tests run the same save again to show
 * it. The last tests cover how a typed name is completed and which characters may not end it.
 */
#include "output/collision.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "output/new_name.h"
#include "output/output_name.h"
#include "output/save_engine.h"
#include "output/save_report_text.h"
#include "support/case_name.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;
using Kind = RenameAnswer::Kind;

struct CollisionCase {
    const char* name;
    // Handed out in this order, one for each question.
    std::vector<RenameAnswer> answers;
    std::vector<std::string> expected;  // the destination afterwards
    // Counts the times the user is asked. It can exceed the number of collisions, since an answer
    // that is itself taken is asked about again.
    size_t questions;
};

class Collisions : public testing::TestWithParam<CollisionCase> {};

// Two ticked siblings a.txt of one size (keys 10 and 17): the second collides.
TEST_P(Collisions, SecondSiblingOfTheSameName) {
    // The first a.txt finds the folder empty and is saved without a question; the queued answers
    // are for the second one.
    const CollisionCase& c = GetParam();
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    ui.renameAnswers.assign(c.answers.begin(), c.answers.end());
    test::SaveTree tree(ctx);
    tree.file(tree.root(), u"a.txt", 10, 5);
    tree.file(tree.root(), u"a.txt", 17, 5);
    tree.tickAll();
    std::string out = test::MakeTempDir();
    SetDestination(ctx, out);
    EXPECT_EQ(SaveTickedItems(ctx, SAVE_TO_FOLDER), SaveResult::Completed);
    EXPECT_EQ(test::TreeListing(out), c.expected);
    // Stops the test before the index below could reach into an empty list.
    ASSERT_EQ(ui.renameQuestions.size(), c.questions);
    if (c.questions > 0) {
        EXPECT_EQ(ui.renameQuestions[0].first, "a.txt");
    }
    // Whatever the answer, the file saved first keeps its name and its own bytes; a collision must
    // not overwrite it.
    EXPECT_EQ(test::ReadWholeFile(out + "/a.txt"), tree.content(10, 5));
    fs::remove_all(out);
}

// The prefix is the key of the file that collides, so the second a.txt with key 17 becomes
// 17a.txt. In the typed name "../x" the slash turns into an underscore, which gives ".._x" and
// keeps the file inside the destination.
INSTANTIATE_TEST_SUITE_P(
    Answers, Collisions,
    testing::Values(
        CollisionCase{"Rename", {{Kind::Rename, "b.txt"}}, {"a.txt", "b.txt"}, 1},
        CollisionCase{"Skip", {{Kind::Skip, ""}}, {"a.txt"}, 1},
        CollisionCase{"SkipAll", {{Kind::SkipAll, ""}}, {"a.txt"}, 1},
        CollisionCase{
            "RenameAllGivesTheKeyPrefix", {{Kind::RenameAll, ""}}, {"17a.txt", "a.txt"}, 1},
        // A name still taken brings the question back.
        CollisionCase{"TakenNewNameAsksAgain",
                      {{Kind::Rename, "a.txt"}, {Kind::Rename, "c.txt"}},
                      {"a.txt", "c.txt"},
                      2},
        // A found name is outside input; so is a typed one.
        CollisionCase{"TypedNameIsMadeSafe", {{Kind::Rename, "../x"}}, {".._x", "a.txt"}, 1},
        // Longer than 255 bytes: shortened to fit.
        CollisionCase{"OverlongNewNameIsShortened",
                      {{Kind::Rename, std::string(256, 'n')}},
                      {"a.txt", FitOutputName(std::string(256, 'n'))},
                      1}),
    test::CaseName());

// One tree and one destination shared by all saves of a test, so a second save() meets what the
// first one left.
struct SaveRun : testing::Test {
    RecoveryContext ctx;
    RecordingFrontend ui;
    test::SaveTree tree{ctx};
    std::string out = test::MakeTempDir();
    SaveRun() { ctx.frontend = &ui; }
    ~SaveRun() override { fs::remove_all(out); }
    // Can be called repeatedly; the destination is set anew before each run.
    SaveResult save() {
        SetDestination(ctx, out);
        return SaveTickedItems(ctx, SAVE_TO_FOLDER);
    }
};

// A folder that is there already is used: what is missing inside is saved,
// and only its files of a taken name collide.
TEST_F(SaveRun, ExistingFolderIsEnteredAndOnlyItsFilesCollide) {
    fs::create_directory(out + "/Docs");
    // The file holds the same 5 bytes as item 12, so it counts as complete. The temporary stream
    // closes at the end of the statement, so the bytes are on disk before the save looks at them.
    std::ofstream(out + "/Docs/old.txt") << tree.content(12, 5);
    ItemNode* docs = tree.folder(tree.root(), u"Docs", 40);
    tree.file(docs, u"in.txt", 10, 5);
    tree.file(docs, u"old.txt", 12, 5);
    tree.file(tree.root(), u"top.txt", 11, 5);
    tree.tickAll();
    EXPECT_EQ(save(), SaveResult::Completed);
    // No answer is queued. The question is still recorded with its error code, and the file ends
    // up left out.
    EXPECT_EQ(ui.renameQuestions, (std::vector<std::pair<std::string, int>>{{"old.txt", EEXIST}}));
    EXPECT_EQ(test::TreeListing(out),
              (std::vector<std::string>{"Docs/", "Docs/in.txt", "Docs/old.txt", "top.txt"}));
    EXPECT_EQ(test::ReadWholeFile(out + "/Docs/in.txt"), tree.content(10, 5));
    ASSERT_EQ(ui.saveReports.size(), 1u);
    const SaveReport& report = ui.saveReports[0];
    // in.txt and top.txt; old.txt was there and is not counted.
    EXPECT_EQ(report.filesSaved, 2u);
    EXPECT_EQ(report.foldersSaved, 0u) << "the folder was there already";
    // Paths in the report are relative to the destination.
    EXPECT_EQ(report.leftOut, std::vector<std::string>{"Docs/old.txt"});
}

// The same save run again after a stop: the existing folders are entered,
// complete files are skipped and counted as such, the file the stop cut
// short is named and, as the policy says, kept or saved under another name;
// the rest is saved.
struct ResaveCase {
    const char* name;
    // True renames whatever collides, false skips it.
    bool renameAll;
    SaveResult result;
    std::vector<std::string> listing;
};

class Resave : public testing::TestWithParam<ResaveCase> {};

// Recreates by hand the folder a stopped save leaves, runs the save under one of the two policies,
// and checks the disk first and the report afterwards.
TEST_P(Resave, AfterAStopSavesWhatIsMissingAndNamesTheCutFile) {
    const ResaveCase& c = GetParam();
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    test::SaveTree tree(ctx);
    ItemNode* top = tree.folder(tree.root(), u"Top", 40);
    tree.file(top, u"done.txt", 10, 5);
    tree.file(top, u"cut.bin", 11, 9000);
    ItemNode* sub = tree.folder(top, u"Sub", 41);
    tree.file(sub, u"later.txt", 20, 7);
    tree.tickAll();
    // What a save stopped in cut.bin leaves.
    std::string out = test::MakeTempDir();
    fs::create_directories(out + "/Top");
    std::ofstream(out + "/Top/done.txt") << tree.content(10, 5);
    // 4096 of 9000 bytes. The differing size is what tells this file from the complete done.txt.
    std::ofstream(out + "/Top/cut.bin") << tree.content(11, 4096);
    // Exactly one of the two policies is on, so collisions are settled without queued answers.
    ctx.skipAllExisting = !c.renameAll;
    ctx.renameAllExisting = c.renameAll;
    SetDestination(ctx, out);
    // Skipping leaves cut.bin short, which makes the save Incomplete. Renaming writes a full copy
    // beside it, so that save is Completed.
    EXPECT_EQ(SaveTickedItems(ctx, SAVE_TO_FOLDER), c.result);
    EXPECT_EQ(test::TreeListing(out), c.listing);
    EXPECT_EQ(test::ReadWholeFile(out + "/Top/Sub/later.txt"), tree.content(20, 7));
    EXPECT_EQ(test::ReadWholeFile(out + "/Top/done.txt"), tree.content(10, 5));
    ASSERT_EQ(ui.saveReports.size(), 1u);
    const SaveReport& report = ui.saveReports[0];
    const std::string text = SaveReportText(report, NameEscaping::Listed);
    if (c.renameAll) {
        EXPECT_EQ(test::ReadWholeFile(out + "/Top/11cut.bin"), tree.content(11, 9000));
        // Renaming makes no exception for complete files: done.txt is saved again as 10done.txt.
        // The entries follow the order of saving, which puts cut.bin at index 1.
        ASSERT_EQ(report.renamed.size(), 2u);  // done.txt and cut.bin
        EXPECT_EQ(report.renamed[1].path, "Top/cut.bin");
        EXPECT_TRUE(report.renamed[1].differingFile);
        EXPECT_NE(
            text.find(
                "  Top/cut.bin: cut.bin -> 11cut.bin (the file cut.bin already there "
                "has 4096 of 9000 bytes, perhaps cut short by an earlier save; it was kept)\n"),
            std::string::npos)
            << text;
    } else {
        // A complete file that is skipped is merely left out. A skipped file of another size goes
        // to notSaved with a reason, and that is what changes the headline.
        EXPECT_EQ(report.leftOut, std::vector<std::string>{"Top/done.txt"});
        ASSERT_EQ(report.notSaved.size(), 1u);
        EXPECT_EQ(report.notSaved[0].path, "Top/cut.bin");
        EXPECT_NE(report.notSaved[0].reason.find(out + "/Top/cut.bin is there already with 4096 "
                                                       "bytes where the item has 9000"),
                  std::string::npos)
            << report.notSaved[0].reason;
        EXPECT_EQ(SaveReportHeadline(report), "Not every item was saved in full.");
    }
    // Renaming saves 10done.txt, 11cut.bin and later.txt; skipping saves later.txt alone.
    EXPECT_EQ(report.filesSaved, c.renameAll ? 3u : 1u);
    // Top existed before the run, so it is entered but not counted.
    EXPECT_EQ(report.foldersSaved, 1u);  // Sub
    fs::remove_all(out);
}

// The listings are in byte order, so capitals come before small letters: Top/Sub/ stands before
// Top/cut.bin. Folders end in a slash.
INSTANTIATE_TEST_SUITE_P(Policies, Resave,
                         testing::Values(ResaveCase{"Skip",
                                                    false,
                                                    SaveResult::Incomplete,
                                                    {"Top/", "Top/Sub/", "Top/Sub/later.txt",
                                                     "Top/cut.bin", "Top/done.txt"}},
                                         ResaveCase{
                                             "Rename",
                                             true,
                                             SaveResult::Completed,
                                             {"Top/", "Top/10done.txt", "Top/11cut.bin", "Top/Sub/",
                                              "Top/Sub/later.txt", "Top/cut.bin", "Top/done.txt"}}),
                         test::CaseName());

// The answers for all files set flags in the context, and nothing resets them between saves. Three
// saves therefore lead to one question.
TEST_F(SaveRun, SkipAllAndRenameAllCarryOverToLaterSaves) {
    tree.file(tree.root(), u"a.txt", 10, 5);
    tree.tickAll();
    ui.renameAnswers.push_back({Kind::SkipAll, ""});
    EXPECT_EQ(save(), SaveResult::Completed);  // a.txt is new
    EXPECT_EQ(save(), SaveResult::Completed);  // collides: Skip All
    EXPECT_EQ(save(), SaveResult::Completed);  // collides: skipped silently
    EXPECT_EQ(ui.renameQuestions.size(), 1u);
    EXPECT_EQ(test::TreeListing(out), std::vector<std::string>{"a.txt"});

    // Without this the earlier Skip All would go on settling collisions silently, and the queued
    // Rename All would not be asked for.
    ctx.skipAllExisting = false;
    ui.renameAnswers.push_back({Kind::RenameAll, ""});
    EXPECT_EQ(save(), SaveResult::Completed);  // Rename All: 10a.txt
    EXPECT_EQ(save(), SaveResult::Completed);  // silently, and the prefix again: 1010a.txt
    EXPECT_EQ(ui.renameQuestions.size(), 2u);
    // In the last save a.txt and 10a.txt are both taken, so the key is put in front once more,
    // giving 1010a.txt.
    EXPECT_EQ(test::TreeListing(out), (std::vector<std::string>{"1010a.txt", "10a.txt", "a.txt"}));
}

// An x takes one byte in UTF-8, so the name is 252 bytes long. The first file takes it as it is
// and the second gets the prefix 123, which makes 255 bytes.
TEST_F(SaveRun, RenameAllPrefixPastTheLengthLimitShortensTheName) {
    std::u16string longName(252, u'x');
    tree.file(tree.root(), longName, 123, 5);
    tree.file(tree.root(), longName, 123, 5);
    tree.tickAll();
    ctx.renameAllExisting = true;
    EXPECT_EQ(save(), SaveResult::Completed);  // 123 + 252 = 255: fits
    EXPECT_EQ(test::TreeListing(out).size(), 2u);
    // Both files collide again, and 123123 with 252 bytes would make 258. After shortening, the
    // two names must still differ, or one file would be lost.
    EXPECT_EQ(save(), SaveResult::Completed);  // 123123 + 252: shortened, each its own name
    std::vector<std::string> names = test::TreeListing(out);
    EXPECT_EQ(names.size(), 4u);
    for (const std::string& name : names) EXPECT_LE(name.size(), kMaxOutputNameBytes) << name;
}

// conflict is the name already taken, typed is what the user enters, and expected is the two
// combined.
struct NewNameCase {
    const char* name;
    const char* conflict;
    const char* typed;
    const char* expected;
};

class NewNames : public testing::TestWithParam<NewNameCase> {};

// The extension is added without looking at the typed name, so "report2.docx" becomes
// "report2.docx.docx". It starts at the last dot: "a.tar.gz" gives ".gz".
TEST_P(NewNames, ExtensionOfTheConflictingNameIsAppended) {
    EXPECT_EQ(CompleteNewName(GetParam().conflict, GetParam().typed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewNames,
    testing::Values(NewNameCase{"Plain", "report.docx", "report2", "report2.docx"},
                    NewNameCase{"TypedExtensionStays", "report.docx", "report2.docx",
                                "report2.docx.docx"},
                    NewNameCase{"NoDotNoExtension", "README", "README2", "README2"},
                    NewNameCase{"LastDotCounts", "a.tar.gz", "b", "b.gz"}),
    test::CaseName());

// Looks at a single character, the one a name would end with. A space or a path or wildcard
// character is refused there; a dot is accepted.
TEST(NewNames, ForbiddenLastCharacters) {
    for (char32_t c : std::u32string_view(U" \"*/:<>?\\|"))
        EXPECT_TRUE(IsForbiddenNameEnd(c)) << static_cast<char>(c);
    for (char32_t c : std::u32string_view(U"a.-_1"))
        EXPECT_FALSE(IsForbiddenNameEnd(c)) << static_cast<char>(c);
}

}  // namespace
}  // namespace rekovo
