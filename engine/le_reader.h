#pragma once
// Bounds-checked little-endian reads over bytes the reader does not own.
// A read that does not fit yields 0 and marks the reader as failed; the flag
// is sticky so a parser can check once after a group of reads.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <algorithm>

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

    uint8_t u8(size_t offset) const { return fixed<uint8_t>(offset); }
    uint16_t u16(size_t offset) const { return fixed<uint16_t>(offset); }
    uint32_t u32(size_t offset) const { return fixed<uint32_t>(offset); }
    uint64_t u64(size_t offset) const { return fixed<uint64_t>(offset); }
    int8_t s8(size_t offset) const { return static_cast<int8_t>(u8(offset)); }

    // `units` UTF-16 code units at `offset`, as many as fit.
    void utf16(size_t offset, size_t units, std::u16string& out) const {
        size_t available = fits(offset, 0) ? (size_ - offset) / 2 : 0;
        if (available < units) failed_ = true;
        out.resize(std::min(units, available));
        if constexpr (std::endian::native == std::endian::little) {
            if (!out.empty()) std::memcpy(out.data(), data_ + offset, out.size() * 2);
        } else {
            for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(u16(offset + 2 * i));
        }
    }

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
    // The parsers read millions of fields: one load per field, not a loop.
    template <class T>
    T fixed(size_t offset) const {
        if (!fits(offset, sizeof(T))) {
            failed_ = true;
            return 0;
        }
        T value;
        std::memcpy(&value, data_ + offset, sizeof(T));
        if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
            value = Swap(value);
        }
        return value;
    }
    template <class T>
    static T Swap(T value) {
        T swapped = 0;
        for (size_t i = 0; i < sizeof(T); ++i) swapped = static_cast<T>((swapped << 8) | ((value >> (8 * i)) & 0xFF));
        return swapped;
    }

    const uint8_t* data_;
    size_t size_;
    mutable bool failed_ = false;
};

}  // namespace rekovo
