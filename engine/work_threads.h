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

}  // namespace rekovo
