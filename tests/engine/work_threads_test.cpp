#include "engine/work_threads.h"

#include <gtest/gtest.h>

#include <atomic>

namespace rekovo {
namespace {

struct Job {
    size_t number = 0;
    std::vector<size_t> results;
};

// Each job is done once, by the work given, and waiting for them in the
// order they were handed over gives each back done, however many threads
// work on them.
TEST(WorkThreads, EveryJobHandedOverIsDoneOnce) {
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<Job> jobs(64);
        std::atomic<int> runs{0};
        WorkThreads<Job> workers(threads, [&](Job& job) {
            ++runs;
            job.results.push_back(job.number * 2);
        });
        for (size_t i = 0; i < jobs.size(); ++i) {
            jobs[i].number = i;
            workers.submit(jobs[i]);
        }
        for (size_t i = 0; i < jobs.size(); ++i) {
            workers.waitDone(jobs[i]);
            ASSERT_EQ(jobs[i].results.size(), 1u) << threads << " threads, job " << i;
            EXPECT_EQ(jobs[i].results[0], 2 * i);
        }
        EXPECT_EQ(runs.load(), 64) << threads << " threads";
    }
}

// A stream that ends early (a stop, a read error) leaves jobs waiting: the
// threads end without them.
TEST(WorkThreads, EndWithJobsStillWaiting) {
    std::vector<Job> jobs(200);
    std::atomic<int> runs{0};
    {
        WorkThreads<Job> workers(2, [&](Job&) { ++runs; });
        for (Job& job : jobs) workers.submit(job);
    }
    EXPECT_LE(runs.load(), 200);
}

}  // namespace
}  // namespace rekovo
