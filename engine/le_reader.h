#pragma once
// Bounds-checked little-endian reads over bytes the reader does not own.
// A read that does not fit yields 0 and marks the reader as failed; the flag
// is sticky so a parser can check once after a group of reads.

#include <cstddef>
#include <cstdint>

namespace rekovo {

class LeReader {
public:
    LeReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }
    bool failed() const { return failed_; }
    bool fits(size_t offset, size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    uint8_t u8(size_t offset) const { return static_cast<uint8_t>(read(offset, 1)); }
    uint16_t u16(size_t offset) const { return static_cast<uint16_t>(read(offset, 2)); }
    uint32_t u32(size_t offset) const { return static_cast<uint32_t>(read(offset, 4)); }
    uint64_t u64(size_t offset) const { return read(offset, 8); }
    int8_t s8(size_t offset) const { return static_cast<int8_t>(u8(offset)); }

    // Unsigned value of `count` (0..8) bytes.
    uint64_t read(size_t offset, size_t count) const {
        if (!fits(offset, count)) {
            failed_ = true;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = count; i-- > 0;) value = (value << 8) | data_[offset + i];
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    mutable bool failed_ = false;
};

}  // namespace rekovo
