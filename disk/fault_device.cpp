#include "disk/fault_device.h"

#include <algorithm>
#include <cstring>

namespace rekovo {

int FaultInjectingDevice::readAt(void* buffer, size_t count, uint64_t offset) {
    reads_.push_back({offset, count});
    if (count > 0) {
        uint64_t first = offset / sectorSize_;
        uint64_t last = (offset + count - 1) / sectorSize_;
        auto fault = faults_.lower_bound(first);
        if (fault != faults_.end() && fault->first <= last) return fault->second;
    }
    return inner_->readAt(buffer, count, offset);
}

int MemoryDevice::readAt(void* buffer, size_t count, uint64_t offset) {
    if (offset >= bytes_.size()) return 0;
    size_t available = std::min<uint64_t>(count, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, available);
    return 0;
}

}  // namespace rekovo
