#pragma once
// Threads that check blocks of the disk while the next blocks are read: the
// reading thread hands a block over once it is read and takes it back,
// checked, in the order it handed them over.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "disk/aligned_buffer.h"

namespace rekovo {

// What a sector looks like to the search; other sectors are not kept.
enum class SectorKind : uint8_t { Fat16Boot, Fat32Boot, NtfsBoot, ExfatBoot, FatStart };

struct SectorCandidate {
    uint32_t index;  // in its block
    SectorKind kind;
};

// One block read ahead of its examination.
struct SearchBlock {
    AlignedBuffer bytes;
    uint64_t firstLba = 0;
    uint64_t sectorCount = 0;
    // What the check found: the sectors worth a closer look, in disk order.
    std::vector<SectorCandidate> candidates;
};

class BlockCheckers {
public:
    using Check = std::function<void(SearchBlock&)>;
    // `check` runs on the threads and may touch only the block it is given.
    BlockCheckers(unsigned threads, Check check);
    BlockCheckers(const BlockCheckers&) = delete;
    BlockCheckers& operator=(const BlockCheckers&) = delete;
    // Waits for the checks running and drops the waiting ones.
    ~BlockCheckers();

    void submit(SearchBlock& block);
    // Waits until `block` (handed over earlier) is checked.
    void waitChecked(const SearchBlock& block);

private:
    void work();

    Check check_;
    std::mutex mutex_;
    std::condition_variable work_;     // a block waits, or the checkers end
    std::condition_variable checked_;  // a block is checked
    std::deque<SearchBlock*> waiting_;
    std::vector<const SearchBlock*> done_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

// Checker threads for this machine: one core stays with the reading.
unsigned SearchCheckerThreads();

}  // namespace rekovo
