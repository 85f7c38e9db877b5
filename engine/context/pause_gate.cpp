#include "engine/context/pause_gate.h"

namespace rekovo {

void PauseGate::pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_.store(true, std::memory_order_release);
}

void PauseGate::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_.store(false, std::memory_order_release);
    }
    changed_.notify_all();
}

void PauseGate::stop(std::atomic<uint32_t>& keepRunning) {
    {
        // Under the lock, so a worker between its check and its wait cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        keepRunning.store(0);
    }
    changed_.notify_all();
}

void PauseGate::pass(const std::atomic<uint32_t>& keepRunning) const {
    if (!paused()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !paused() || keepRunning.load() == 0; });
}

}  // namespace rekovo
