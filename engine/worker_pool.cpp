#include "engine/worker_pool.h"

#include <algorithm>
#include <utility>

#include "engine/usable_cores.h"

namespace rekovo {

unsigned DefaultWorkerThreads() {
    return std::clamp(UsableCores(), 1u, 8u);
}

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return !running_; });
        ending_ = true;
    }
    started_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::start(size_t items, size_t batch, Job job) {
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        items_ = items;
        batch_ = std::max<size_t>(batch, 1);
        next_ = 0;
        running_ = items > 0;
        failure_ = nullptr;
    }
    started_.notify_all();
}

void WorkerPool::wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return !running_; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

// Under the lock: the next batch of the running job, false when none is left.
bool WorkerPool::takeBatch(size_t& first, size_t& end) {
    if (!running_ || next_ >= items_) return false;
    first = next_;
    end = std::min(items_, next_ + batch_);
    next_ = end;
    return true;
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        size_t first = 0, end = 0;
        started_.wait(lock, [&] { return ending_ || takeBatch(first, end); });
        if (ending_) return;
        ++busy_;
        do {
            lock.unlock();
            try {
                job_(first, end);
            } catch (...) {
                lock.lock();
                // The other batches still run: a job may own what each of its
                // items makes.
                if (!failure_) failure_ = std::current_exception();
                lock.unlock();
            }
            lock.lock();
        } while (takeBatch(first, end));
        // The job ends when its last batch is done, not when it is taken.
        if (--busy_ == 0 && next_ >= items_ && running_) {
            running_ = false;
            job_ = nullptr;
            finished_.notify_all();
        }
    }
}

}  // namespace rekovo
