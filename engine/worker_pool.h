#pragma once
// Threads that share one job at a time: the job's items are taken a batch at
// a time by whichever thread is free, while the thread that started it does
// something else until it waits.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rekovo {

// Threads for work that parallelises: as many as the cores this process may
// run on, up to 8.
unsigned DefaultWorkerThreads();

class WorkerPool {
public:
    // Calls job(first, end) for ranges that together cover [0, items) once.
    using Job = std::function<void(size_t first, size_t end)>;

    explicit WorkerPool(unsigned threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Waits for a running job, then ends the threads.
    ~WorkerPool();

    unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

    // Starts `job` over `items` in batches of `batch`; returns at once. A job
    // must be waited for before the next one starts.
    void start(size_t items, size_t batch, Job job);
    // Blocks until every item of the job is done; rethrows the first thing a
    // batch threw (the other batches still ran).
    void wait();

private:
    void work();
    bool takeBatch(size_t& first, size_t& end);

    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    Job job_;
    size_t items_ = 0;
    size_t batch_ = 1;
    size_t next_ = 0;
    size_t busy_ = 0;  // threads inside the job
    bool running_ = false;
    bool ending_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace rekovo
