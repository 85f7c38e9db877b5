#pragma once
// Threads that work on jobs handed over by one thread, which takes each
// back, done, when it needs it: the jobs of a stream (blocks of a disk, of
// a file) worked on side by side and used in their order.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rekovo {

template <class Job>
class WorkThreads {
public:
    using Work = std::function<void(Job&)>;
    // `work` runs on the threads and may touch only the job it is given.
    WorkThreads(unsigned threads, Work work) : work_(std::move(work)) {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    }
    WorkThreads(const WorkThreads&) = delete;
    WorkThreads& operator=(const WorkThreads&) = delete;
    // Waits for the jobs being worked on and drops the waiting ones.
    ~WorkThreads() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
            waiting_.clear();
        }
        workReady_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void submit(Job& job) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(&job);
        }
        workReady_.notify_one();
    }

    // Waits until `job` (handed over earlier) is done.
    void waitDone(const Job& job) {
        std::unique_lock lock(mutex_);
        jobDone_.wait(lock,
                      [&] { return std::find(done_.begin(), done_.end(), &job) != done_.end(); });
        std::erase(done_, &job);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            workReady_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
            if (ending_) return;
            Job* job = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            work_(*job);
            lock.lock();
            done_.push_back(job);
            // Only the handing thread waits for jobs done.
            jobDone_.notify_one();
        }
    }

    Work work_;
    std::mutex mutex_;
    std::condition_variable workReady_;  // a job waits, or the threads end
    std::condition_variable jobDone_;
    std::deque<Job*> waiting_;
    std::vector<const Job*> done_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

// A fixed ring of jobs handed to the threads in turn and taken back in the
// order they were handed out: a stream worked on a few jobs ahead of its use.
template <class Job>
class JobRing {
public:
    JobRing(size_t jobs, unsigned threads, typename WorkThreads<Job>::Work work)
        : jobs_(jobs), workers_(threads, std::move(work)) {}
    JobRing(const JobRing&) = delete;
    JobRing& operator=(const JobRing&) = delete;

    size_t size() const { return jobs_.size(); }
    size_t handedOut() const { return handedOut_.size(); }
    bool empty() const { return handedOut_.empty(); }
    bool full() const { return handedOut_.size() == jobs_.size(); }

    // The job that goes out next, to be filled first (not while the ring is full).
    Job& nextFree() { return jobs_[slot_]; }
    void handOutNext() {
        Job& job = jobs_[slot_];
        slot_ = (slot_ + 1) % jobs_.size();
        handedOut_.push_back(&job);
        workers_.submit(job);
    }
    // The oldest job handed out, once it is done.
    Job& takeBack() {
        Job& job = *handedOut_.front();
        handedOut_.pop_front();
        workers_.waitDone(job);
        return job;
    }

private:
    std::vector<Job> jobs_;
    size_t slot_ = 0;
    std::deque<Job*> handedOut_;
    // Declared after the jobs: the threads end before the jobs go.
    WorkThreads<Job> workers_;
};

}  // namespace rekovo
