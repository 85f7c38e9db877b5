/*
 * Checks how an operation answers to pause, resume, stop and errors, and which ending it reports
 * to the frontend. Where a test must step in halfway, the work runs on a second thread and a
 * promise tells the test when a known point is reached, so the outcome doesn't hang on thread
 * timing. Both threads share one RecoveryContext, through which the test's pause, resume or stop
 * reaches the work. The other tests run the work on their own thread and compare the returned
 * outcome with the recorded endings and messages.
 */
#include "engine/context/operation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "output/save_engine.h"
#include "output/save_job.h"
#include "support/pausing_frontend.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

constexpr int kUnits = 100;
// Must stay between 1 and kUnits - 1: at 0 or above kUnits, reached_ is never set and start()
// waits forever; at kUnits no poll is left for a pause to meet.
constexpr int kPauseAfter = 5;

// A worker that polls before each of its units of work, like the scans do.
// After kPauseAfter units it waits until the test has paused the operation,
// so the pause meets it exactly at its next poll.
class PolledWorker {
public:
    explicit PolledWorker(RecoveryContext& ctx) : ctx_(ctx) {}

    // Returns once the worker has finished unit 5 and can't poll again before goOn(). The order is
    // start(), pause or stop, goOn(), join(); without goOn() the join never returns. The promises
    // can be set only once, so each object serves one run.
    void start() {
        thread_ = std::thread([this] {
            outcome_ = RunOperation(ctx_, [this] {
                for (int unit = 0; unit < kUnits; ++unit) {
                    if (!ctx_.running()) return;
                    unitsDone_ = unit + 1;
                    if (unitsDone_ == kPauseAfter) {
                        reached_.set_value();
                        pausedByTest_.get_future().wait();
                    }
                }
            });
        });
        reached_.get_future().wait();
    }
    // Called once the test has paused (or not) the operation.
    void goOn() { pausedByTest_.set_value(); }
    // outcome_ is not atomic: joining first makes the worker's write visible to this read.
    OperationOutcome join() {
        thread_.join();
        return outcome_;
    }
    int unitsDone() const { return unitsDone_; }

private:
    RecoveryContext& ctx_;
    std::thread thread_;
    std::promise<void> reached_;
    std::promise<void> pausedByTest_;
    // Atomic because tests read it while the worker thread is still alive.
    std::atomic<int> unitsDone_{0};
    OperationOutcome outcome_ = OperationOutcome::EndedByError;
};

// Long enough for an unhindered worker to finish all its units many times.
void GiveTheWorkerTime() {
    // If a pause failed to hold, the worker would use this time to run on to 100 units, and the
    // count of 5 expected afterwards would not match.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

struct OperationFixture : testing::Test {
    RecoveryContext ctx;
    RecordingFrontend ui;
    OperationFixture() { ctx.frontend = &ui; }
};

TEST_F(OperationFixture, PauseBlocksTheWorkerAtItsNextPollAndResumeLetsItGoOn) {
    PolledWorker worker(ctx);
    worker.start();
    PauseOperation(ctx);
    worker.goOn();
    GiveTheWorkerTime();
    EXPECT_EQ(worker.unitsDone(), kPauseAfter);
    EXPECT_TRUE(ui.endings.empty());
    ResumeOperation(ctx);
    EXPECT_EQ(worker.join(), OperationOutcome::Completed);
    EXPECT_EQ(worker.unitsDone(), kUnits);
    ASSERT_EQ(ui.endings.size(), 1u);
    EXPECT_EQ(ui.endings[0].outcome, OperationOutcome::Completed);
}

// Nothing resumes the operation here, so the stop itself has to wake the blocked worker; otherwise
// join() would hang.
TEST_F(OperationFixture, StopWhilePausedEndsTheOperation) {
    PolledWorker worker(ctx);
    worker.start();
    PauseOperation(ctx);
    worker.goOn();
    GiveTheWorkerTime();
    StopOperation(ctx);
    EXPECT_EQ(worker.join(), OperationOutcome::Stopped);
    EXPECT_EQ(worker.unitsDone(), kPauseAfter);
    EXPECT_EQ(ctx.keepRunning, 0u);
}

TEST_F(OperationFixture, StopWhileRunningEndsAtTheNextPoll) {
    PolledWorker worker(ctx);
    worker.start();
    StopOperation(ctx);
    worker.goOn();
    EXPECT_EQ(worker.join(), OperationOutcome::Stopped);
    EXPECT_EQ(worker.unitsDone(), kPauseAfter);
}

// A gate left closed would block the poll on this same thread, so a failure shows as a hang.
TEST_F(OperationFixture, ArmsKeepRunningAndOpensTheGateOfAnEarlierPause) {
    ctx.keepRunning = 0;
    PauseOperation(ctx);
    bool ran = false;
    EXPECT_EQ(RunOperation(ctx, [&] { ran = ctx.running(); }), OperationOutcome::Completed);
    EXPECT_TRUE(ran);
}

TEST_F(OperationFixture, AnErrorShownToTheUserEndsItByAnError) {
    OperationOutcome outcome = RunOperation(ctx, [&] { ShowErrorAndAbort(ctx, "bad sector"); });
    EXPECT_EQ(outcome, OperationOutcome::EndedByError);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Error");
    ASSERT_EQ(ui.endings.size(), 1u);
    EXPECT_EQ(ui.endings[0].outcome, OperationOutcome::EndedByError);
}

TEST_F(OperationFixture, AnEarlierErrorDoesNotMarkTheNextOperation) {
    RunOperation(ctx, [&] { MarkOperationFailed(ctx); });
    EXPECT_EQ(RunOperation(ctx, [] {}), OperationOutcome::Completed);
}

TEST(PausedScan, GoesNoFurtherUntilResumed) {
    RecoveryContext ctx;
    PausingFrontend ui(ctx);
    ctx.frontend = &ui;
    ASSERT_EQ(OpenVolume(ctx, test::Decompressed(test::FixturePath("sample.img.xz"))).status,
              OpenStatus::Opened);
    OperationOutcome outcome = OperationOutcome::EndedByError;
    std::thread worker([&] { outcome = RunScan(ctx, DriveSource::Mounted); });
    ui.paused.get_future().wait();
    GiveTheWorkerTime();
    // Still one report after the wait; the larger count after resuming shows that the scan had
    // more to report.
    EXPECT_EQ(ui.reports, 1);
    ResumeOperation(ctx);
    worker.join();
    EXPECT_EQ(outcome, OperationOutcome::Completed);
    EXPECT_GT(ui.reports, 1);
}

TEST_F(OperationFixture, SaveJobEndsBeforeItsFinalBox) {
    test::SaveTree tree(ctx);
    tree.file(tree.root(), u"a.txt", 10, 3);
    tree.tickAll();
    std::string out = test::MakeTempDir();
    ctx.destinationFolder = out;
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Completed);
    ASSERT_EQ(ui.endings.size(), 1u);
    EXPECT_EQ(ui.endings[0].outcome, OperationOutcome::Completed);
    // No message before the ending, and one in total, puts the box after the ending.
    EXPECT_EQ(ui.endings[0].messagesBefore, 0u);
    EXPECT_EQ(ui.messages.size(), 1u);
    std::filesystem::remove_all(out);
}

TEST_F(OperationFixture, RefusedSaveEndsByAnError) {
    test::SaveTree tree(ctx);
    tree.file(tree.root(), u"a.txt", 10, 3);
    tree.tickAll();
    ctx.destinationFolder = "/nonexistent-destination-folder";
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Failed);
    ASSERT_EQ(ui.endings.size(), 1u);
    EXPECT_EQ(ui.endings[0].outcome, OperationOutcome::EndedByError);
}

}  // namespace
}  // namespace rekovo
