/*
 * Logs each read and hint, then either fails a read with a planned error, leaving its buffer
 * untouched, or passes it to the inner device; the in-memory device serves reads from its own
 * bytes.
 */
#include "disk/fault_device.h"

#include <algorithm>
#include <cstring>

namespace rekovo {

int FaultInjectingDevice::readAt(void* buffer, size_t count, uint64_t offset) {
    {
        std::lock_guard lock(mutex_);
        reads_.push_back({offset, count});
        if (count > 0) {
            uint64_t first = offset / sectorSize_;
            uint64_t last = (offset + count - 1) / sectorSize_;
            // The lowest faulted sector from `first` on decides: with 512-byte sectors, 100 bytes
            // at 1000 touch sectors 1 and 2.
            auto fault = faults_.lower_bound(first);
            if (fault != faults_.end() && fault->first <= last) return fault->second;
        }
    }
    return inner_->readAt(buffer, count, offset);
}

void FaultInjectingDevice::willRead(uint64_t offset, size_t count) {
    {
        std::lock_guard lock(mutex_);
        hints_.push_back({offset, count, reads_.size()});
    }
    inner_->willRead(offset, count);
}

int MemoryDevice::readAt(void* buffer, size_t count, uint64_t offset) {
    size_t available =
        offset >= bytes_.size() ? 0 : std::min<uint64_t>(count, bytes_.size() - offset);
    if (available > 0) std::memcpy(buffer, bytes_.data() + offset, available);
    std::memset(static_cast<uint8_t*>(buffer) + available, 0, count - available);
    return 0;
}

}  // namespace rekovo
