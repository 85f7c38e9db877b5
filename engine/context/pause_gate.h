#pragma once
// How a front end pauses a worker without suspending its thread: while the
// gate is closed, the worker blocks at its next poll of keepRunning, and goes
// on when the gate opens again or the operation is stopped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rekovo {

class PauseGate {
public:
    // Front-end thread.
    void pause();
    void resume();
    // Clears keepRunning and wakes a paused worker, which then ends.
    void stop(std::atomic<uint32_t>& keepRunning);
    bool paused() const { return paused_.load(std::memory_order_acquire); }

    // Worker thread, at every poll: returns at once while the gate is open;
    // otherwise waits until it opens or keepRunning is cleared by stop().
    void pass(const std::atomic<uint32_t>& keepRunning) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::atomic<bool> paused_{false};
};

}  // namespace rekovo
