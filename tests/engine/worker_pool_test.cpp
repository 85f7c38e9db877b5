/*
 * Checks that the pool runs a job's items in batches, each item once, and that wait() hands a
 * batch's exception to the caller. Destroying the pool must also finish the job it was given.
 */
#include "engine/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace rekovo {
namespace {

TEST(WorkerPool, EveryItemOfEachJobIsDoneOnceBeforeWaitReturns) {
    WorkerPool pool(4);
    // Sizes 63, 64 and 65 lie around the batch size, so 65 needs a second batch of one item; with
    // 0 items wait() must still return.
    for (size_t items : {0u, 1u, 63u, 64u, 65u, 10000u}) {
        std::vector<std::atomic<int>> done(items);
        pool.start(items, 64, [&](size_t first, size_t end) {
            for (size_t i = first; i < end; ++i) ++done[i];
        });
        pool.wait();
        for (size_t i = 0; i < items; ++i) ASSERT_EQ(done[i], 1) << items << " items, item " << i;
    }
}

TEST(WorkerPool, AThrowingBatchIsRethrownAfterTheOthersRan) {
    WorkerPool pool(3);
    std::atomic<size_t> ran{0};
    pool.start(1000, 10, [&](size_t first, size_t end) {
        // Counted before the throw, so the failing batch, items 500 to 509, is part of the 1000.
        ran += end - first;
        if (first == 500) throw std::runtime_error("batch 50");
    });
    EXPECT_THROW(pool.wait(), std::runtime_error);
    EXPECT_EQ(ran, 1000u);
    // The pool stays usable.
    pool.start(5, 1, [&](size_t, size_t) { ++ran; });
    pool.wait();
    EXPECT_EQ(ran, 1005u);
}

TEST(WorkerPool, EndingWaitsForAJobNobodyWaitedFor) {
    std::atomic<size_t> ran{0};
    {
        WorkerPool pool(2);
        pool.start(100, 1, [&](size_t, size_t) { ++ran; });
    }
    EXPECT_EQ(ran, 100u);
}

}  // namespace
}  // namespace rekovo
