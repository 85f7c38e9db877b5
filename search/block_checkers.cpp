#include "search/block_checkers.h"

#include <algorithm>

namespace rekovo {

namespace {

// More checkers than this do not pay: one keeps up with a fast disk.
constexpr unsigned kMaxCheckerThreads = 4;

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
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void BlockCheckers::submit(SearchBlock& block) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(&block);
    }
    changed_.notify_all();
}

void BlockCheckers::waitChecked(const SearchBlock& block) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return std::find(checked_.begin(), checked_.end(), &block) != checked_.end(); });
    std::erase(checked_, &block);
}

void BlockCheckers::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (ending_) return;
        SearchBlock* block = waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        check_(*block);
        lock.lock();
        checked_.push_back(block);
        changed_.notify_all();
    }
}

unsigned SearchCheckerThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1u, kMaxCheckerThreads);
}

}  // namespace rekovo
