#pragma once
// A device over another one that fails reads touching chosen sectors, and
// records every read it is asked for. Used by tests of the error paths.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "disk/block_device.h"

namespace rekovo {

class FaultInjectingDevice : public BlockDevice {
public:
    struct Read {
        uint64_t offset;
        size_t count;
    };
    // A range announced with willRead, and how many reads had come by then.
    struct Hint {
        uint64_t offset;
        size_t count;
        size_t readsBefore;
    };

    FaultInjectingDevice(std::unique_ptr<BlockDevice> inner, uint32_t sectorSize)
        : inner_(std::move(inner)), sectorSize_(sectorSize) {}

    // Every read that touches `sector` fails with `error` (an errno value).
    void failSector(uint64_t sector, int error) {
        std::lock_guard lock(mutex_);
        faults_[sector] = error;
    }
    void failRange(uint64_t first, uint64_t count, int error) {
        std::lock_guard lock(mutex_);
        for (uint64_t s = first; s < first + count; ++s) faults_[s] = error;
    }

    // What inMemory answers: by default the disk is cold.
    void setInMemory(bool inMemory) { inMemory_ = inMemory; }

    int readAt(void* buffer, size_t count, uint64_t offset) override;
    void willRead(uint64_t offset, size_t count) override;
    bool inMemory(uint64_t offset, size_t count) override {
        static_cast<void>(offset);
        static_cast<void>(count);
        return inMemory_;
    }
    uint64_t sizeBytes() const override { return inner_->sizeBytes(); }
    uint32_t logicalSectorSize() const override { return inner_->logicalSectorSize(); }

    // The reads asked for, by any thread, in the order they came; to be
    // looked at once no thread reads any more.
    const std::vector<Read>& reads() const { return reads_; }
    // The same for the ranges announced.
    const std::vector<Hint>& hints() const { return hints_; }

private:
    std::unique_ptr<BlockDevice> inner_;
    uint32_t sectorSize_;
    // Reads may come from several threads at once, as from a real device.
    mutable std::mutex mutex_;
    std::map<uint64_t, int> faults_;
    std::vector<Read> reads_;
    std::vector<Hint> hints_;
    bool inMemory_ = false;
};

// A device over bytes in memory, for tests that build volumes by hand.
class MemoryDevice : public BlockDevice {
public:
    explicit MemoryDevice(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int readAt(void* buffer, size_t count, uint64_t offset) override;
    uint64_t sizeBytes() const override { return bytes_.size(); }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace rekovo
