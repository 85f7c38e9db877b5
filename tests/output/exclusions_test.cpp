/*
 * Leaves files of chosen types out of a save by taking away their ticks. AddExcludedType fills a
 * list in the context, and ApplyExclusions walks the item tree, unticks matching files and lowers
 * the ticked totals. Folders keep their ticks. RunSaveJob uses the list for one save and empties
 * it, so the next save starts without exclusions.
 */
#include "output/exclusions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/context/recovery_context.h"
#include "output/save_engine.h"
#include "output/save_job.h"
#include "support/case_name.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

struct ExclusionCase {
    const char* name;
    // The extension as the user gives it, without its dot.
    const char16_t* entry;
    const char16_t* fileName;
    bool excluded;
};

class Exclusions : public testing::TestWithParam<ExclusionCase> {};

TEST_P(Exclusions, ByExtensionIgnoringCase) {
    const ExclusionCase& c = GetParam();
    RecoveryContext ctx;
    test::SaveTree tree(ctx);
    ItemNode* folder = tree.folder(tree.root(), u"Docs");
    ItemNode* file = tree.file(folder, c.fileName, 10, 100);
    tree.tickAll();
    // The totals are set by hand to match the one ticked file, because ApplyExclusions subtracts
    // from them: 1 file and 100 bytes become 0 and 0.
    ctx.tickedFileCount = 1;
    ctx.tickedBytes = 100;
    AddExcludedType(ctx, c.entry);
    ApplyExclusions(ctx, tree.root()->firstChild);
    EXPECT_EQ(file->ticked, c.excluded ? 0 : 1);
    EXPECT_EQ(folder->ticked, 1);  // still created, empty
    EXPECT_EQ(ctx.tickedFileCount, c.excluded ? 0u : 1u);
    EXPECT_EQ(ctx.tickedBytes, c.excluded ? 0u : 100u);
}

// The entry is compared with the text after the last dot. ".doc" therefore fails against "doc",
// and README has no extension to compare even though the entry equals its whole name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Exclusions,
    testing::Values(ExclusionCase{"Same", u"doc", u"report.doc", true},
                    ExclusionCase{"OtherCase", u"doc", u"REPORT.DOC", true},
                    ExclusionCase{"LongerExtension", u"doc", u"report.docx", false},
                    ExclusionCase{"OnlyTheLastDotCounts", u"doc", u"archive.doc.bak", false},
                    ExclusionCase{"EntryWithItsDotNeverMatches", u".doc", u"report.doc", false},
                    ExclusionCase{"NoExtension", u"README", u"README", false},
                    ExclusionCase{"TrailingDot", u"doc", u"report.", false}),
    test::CaseName());

// Adding puts an entry in front. Looking one up respects case although matching files does not, so
// "doc" and "DOC" can stand side by side. The sole entry is found as 1, and a missing one gives
// -1.
TEST(ExcludedTypes, ListIsNewestFirstAndCaseSensitive) {
    RecoveryContext ctx;
    AddExcludedType(ctx, u"doc");
    EXPECT_EQ(FindExcludedType(ctx, u"doc"), 1);
    EXPECT_EQ(FindExcludedType(ctx, u"DOC"), -1);
    AddExcludedType(ctx, u"DOC");
    EXPECT_EQ(ctx.excludedTypes, (std::vector<std::u16string>{u"DOC", u"doc"}));
    ClearExcludedTypes(ctx);
    EXPECT_TRUE(ctx.excludedTypes.empty());
}

TEST(ExcludedTypes, UntickedFolderIsNotLookedInto) {
    RecoveryContext ctx;
    test::SaveTree tree(ctx);
    ItemNode* folder = tree.folder(tree.root(), u"Docs");
    ItemNode* file = tree.file(folder, u"a.doc", 10, 100);
    // The file is ticked by hand while its folder stays unticked. The walk does not go below such
    // a folder, so the tick survives a matching entry.
    file->ticked = 1;
    AddExcludedType(ctx, u"doc");
    ApplyExclusions(ctx, tree.root()->firstChild);
    EXPECT_EQ(file->ticked, 1);
}

TEST(ExcludedTypes, OneListServesOneSave) {
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    test::SaveTree tree(ctx);
    ItemNode* folder = tree.folder(tree.root(), u"Docs");
    tree.file(folder, u"a.doc", 10, 100);
    tree.tickAll();
    std::string out = test::MakeTempDir();
    ctx.exclusionsOn = true;
    AddExcludedType(ctx, u"doc");
    SetDestination(ctx, out + "/");
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Completed);
    EXPECT_EQ(test::TreeListing(out), std::vector<std::string>{"Docs/"});
    EXPECT_TRUE(ctx.excludedTypes.empty());
    // The exclusion took away the tick of a.doc, so everything has to be ticked again before the
    // second save.
    tree.tickAll();
    // Empties the destination, so the second listing shows what the second save wrote and no
    // collision comes into it.
    std::filesystem::remove_all(out + "/Docs");
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Completed);
    EXPECT_EQ(test::TreeListing(out), (std::vector<std::string>{"Docs/", "Docs/a.doc"}));
    std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace rekovo
