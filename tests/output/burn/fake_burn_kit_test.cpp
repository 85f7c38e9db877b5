// The burn job over the fake kit: every medium state and way a write ends,
// each with what the user is told, and the cache removed on every path.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "browse/selection.h"
#include "engine/context/operation.h"
#include "output/burn/burn_job.h"
#include "output/burn/fake_burn_kit.h"
#include "output/save_job.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// One row of the table: the settings from medium to answers are copied onto the fake kit, and the
// fields after them are what the burn must then report.
struct KitCase {
    const char* name;
    MediumState medium;
    bool canWrite;
    // The rows use 100000 as ample room and 10 as too little for the two small files the fixture
    // ticks.
    uint64_t freeBlocks;
    WriteState writeEnd;
    bool answers;
    BurnOutcome outcome;
    const char* message;  // the last box; "" when none
    const char* caption;
};

// Rows after the first change one kit setting against BlankDisc, so a wrong message points
// straight at the setting that caused it. Two pairs share a text: a closed and an unwritable disc,
// and a drive that is not ready and one that does not answer.
const KitCase kKitCases[] = {
    {"BlankDisc", MediumState::Blank, true, 100000, WriteState::Written, true, BurnOutcome::Written,
     kBurnCompletedText, "Information"},
    {"AppendableDisc", MediumState::Appendable, true, 100000, WriteState::Written, true,
     BurnOutcome::Written, kBurnCompletedText, "Information"},
    {"NoDisc", MediumState::NoMedium, true, 100000, WriteState::Written, true, BurnOutcome::Failed,
     kInsertMediaText, "Error"},
    {"ClosedDisc", MediumState::Closed, true, 100000, WriteState::Written, true,
     BurnOutcome::Failed, kInsertWritableText, "Error"},
    {"UnwritableDisc", MediumState::NotWritable, true, 100000, WriteState::Written, true,
     BurnOutcome::Failed, kInsertWritableText, "Error"},
    {"DriveNotReady", MediumState::NotReady, true, 100000, WriteState::Written, true,
     BurnOutcome::Failed, kDriveNotReadyText, "Error"},
    {"DriveNotAnswering", MediumState::Blank, true, 100000, WriteState::Written, false,
     BurnOutcome::Failed, kDriveNotReadyText, "Error"},
    {"DriveCannotWrite", MediumState::Blank, false, 100000, WriteState::Written, true,
     BurnOutcome::Failed, kDriveCannotWriteText, "Error"},
    {"DiscTooSmall", MediumState::Blank, true, 10, WriteState::Written, true, BurnOutcome::Failed,
     kHigherCapacityText, "Error"},
    {"WriteFails", MediumState::Blank, true, 100000, WriteState::Failed, true, BurnOutcome::Failed,
     "Burning operation failed: write error on the medium", "Error"},
};

// The members are built in the order they stand and destroyed in reverse. The tree is built on
// ctx, so ctx must stay declared above it.
struct FakeKitBurn : testing::TestWithParam<KitCase> {
    RecoveryContext ctx;
    RecordingFrontend ui;
    test::SaveTree tree{ctx};
    std::string cache = test::MakeTempDir();
    FakeBurnKit kit;
    BurnRequest request;

    // Builds Docs/a.txt of 3000 bytes and b.txt of 100 bytes under the root. Ticking comes after
    // both files exist, and counting after ticking, so that both are part of the job.
    FakeKitBurn() {
        ctx.frontend = &ui;
        request.save.destination = cache;
        // The job waits this long between looks at the kit; 1 ms keeps the whole table quick to
        // run.
        request.pollInterval = std::chrono::milliseconds(1);
        ItemNode* docs = tree.folder(tree.root(), u"Docs");
        tree.file(docs, u"a.txt", 10, 3000);
        tree.file(tree.root(), u"b.txt", 20, 100);
        tree.tickAll();
        CountTicked(ctx, false);
        request.save.keepTicks = true;
    }
    // The job has to empty this folder but leaves the folder itself, so the fixture removes it.
    ~FakeKitBurn() override { fs::remove_all(cache); }
};

// Copies the row onto the kit before the job starts, runs save and burn in one call, then checks
// the result, the box, the ending, the cache and what the kit recorded.
TEST_P(FakeKitBurn, EndsWithItsMessageAndNoCacheLeft) {
    const KitCase& c = GetParam();
    kit.medium = c.medium;
    kit.canWrite = c.canWrite;
    kit.freeBlocks = c.freeBlocks;
    kit.writeEnd = c.writeEnd;
    kit.answers = c.answers;
    const BurnJobResult result = BurnWithOptions(ctx, kit, request);
    // Saving into the cache completes in all rows, even with no disc in the drive, so a failing
    // row fails in the burn part alone.
    EXPECT_EQ(result.save, SaveResult::Completed);
    EXPECT_EQ(result.burn, c.outcome);
    // This has to be an ASSERT, because the lines below index the first message and would read
    // past an empty vector.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].caption, c.caption);
    // Save and burn together end as one operation. A failed burn makes that ending EndedByError
    // although the save result above is still Completed.
    ASSERT_EQ(ui.endings.size(), 1u);
    EXPECT_EQ(ui.endings[0].outcome, c.outcome == BurnOutcome::Written
                                         ? OperationOutcome::Completed
                                         : OperationOutcome::EndedByError);
    // The cache folder must still exist here, since is_empty throws on a missing path; it is the
    // content that has to be gone.
    EXPECT_TRUE(fs::is_empty(cache));
    // A write begins in the rows that succeed and in WriteFails, which breaks off during the
    // write. The other failures are found before the kit is started.
    EXPECT_EQ(kit.started, c.outcome == BurnOutcome::Written || c.writeEnd == WriteState::Failed);
    // A written disc is ejected once; after a failure the disc stays in the drive.
    EXPECT_EQ(kit.ejects, c.outcome == BurnOutcome::Written ? 1 : 0);
    if (c.outcome == BurnOutcome::Written) {
        // The fixture sets no label, so the job supplies this one itself.
        EXPECT_EQ(kit.label, "Vantrel");
        // An appendable disc already holds content that has to be imported, while a blank one has
        // nothing to take over.
        EXPECT_EQ(kit.imported, c.medium == MediumState::Appendable);
        std::vector<std::string> content = kit.folderContent;
        // Sorting makes the comparison independent of the order in which the kit lists the
        // content.
        std::sort(content.begin(), content.end());
        EXPECT_EQ(content, (std::vector<std::string>{"Docs", "Docs/a.txt", "b.txt"}));
        EXPECT_EQ(ui.progressCalls.back(), std::make_pair(1u, 1u));
    }
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(States, FakeKitBurn, testing::ValuesIn(kKitCases),
                         [](const testing::TestParamInfo<KitCase>& c) { return c.param.name; });

// A stop while the kit writes: the write is cancelled before the cache goes,
// and the burn ends without a box.
struct StopAtWrite : RecordingFrontend {
    // Must be set before the job runs, because progress() dereferences it.
    RecoveryContext* ctx = nullptr;
    // Records the call first, then asks for the stop from inside the callback, so the request
    // arrives at a known point of the job and not after some delay.
    void progress(uint32_t done, uint32_t total) override {
        RecordingFrontend::progress(done, total);
        // Progress can arrive before the burn as well; the last status line limits the stop to the
        // burning phase.
        const bool burning = !statusLines.empty() && statusLines.back() == "Burning data";
        // A call with a total of 1, like the closing 1 of 1 of a written disc, does not trigger
        // the stop.
        if (burning && total > 1) StopOperation(*ctx);
    }
};

TEST(FakeKitStop, StopCancelsTheWriteAndSaysNothingWasBurned) {
    RecoveryContext ctx;
    StopAtWrite ui;
    ui.ctx = &ctx;
    ctx.frontend = &ui;
    test::SaveTree tree{ctx};
    tree.file(tree.root(), u"a.txt", 10, 3000);
    tree.tickAll();
    const std::string cache = test::MakeTempDir();
    FakeBurnKit kit;
    // With 100 steps the write is still under way when the progress call asks for the stop.
    kit.writeSteps = 100;
    BurnRequest request;
    request.save.destination = cache;
    request.save.keepTicks = true;
    request.pollInterval = std::chrono::milliseconds(1);
    const BurnJobResult result = BurnWithOptions(ctx, kit, request);
    EXPECT_EQ(result.burn, BurnOutcome::Stopped);
    EXPECT_TRUE(kit.cancelled);
    EXPECT_TRUE(ui.messages.empty());
    // The user learns of the stop from the last status line and not from a box.
    EXPECT_EQ(ui.statusLines.back(), kBurnStoppedText);
    EXPECT_EQ(kit.ejects, 0);
    EXPECT_TRUE(fs::is_empty(cache));
    fs::remove_all(cache);
}

}  // namespace
}  // namespace rekovo
