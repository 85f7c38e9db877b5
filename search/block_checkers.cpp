#include "search/block_checkers.h"

#include <algorithm>

namespace rekovo {

namespace {

// More checkers than this do not pay: most sectors fail on their first
// bytes, so one keeps up with a fast disk; a second covers a slow core.
constexpr unsigned kMaxCheckerThreads = 2;

}  // namespace

BlockCheckers::BlockCheckers(unsigned threads, Check check) : check_(std::move(check)) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

BlockCheckers::~BlockCheckers() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        waiting_.clear();
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void BlockCheckers::submit(SearchBlock& block) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(&block);
    }
    work_.notify_one();
}

void BlockCheckers::waitChecked(const SearchBlock& block) {
    std::unique_lock lock(mutex_);
    checked_.wait(lock, [&] { return std::find(done_.begin(), done_.end(), &block) != done_.end(); });
    std::erase(done_, &block);
}

void BlockCheckers::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (ending_) return;
        SearchBlock* block = waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        check_(*block);
        lock.lock();
        done_.push_back(block);
        // Only the reading thread waits for checked blocks.
        checked_.notify_one();
    }
}

unsigned SearchCheckerThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1u, kMaxCheckerThreads);
}

}  // namespace rekovo
