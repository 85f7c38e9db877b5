#pragma once
// Bounds-checked little-endian reads over bytes the reader does not own.
// Fields are read at an offset or at the reader's cursor. The first read
// that does not fit marks the reader as failed, and from then on every read
// yields 0 (a compare false, a sub-range empty): a parser reads a group of
// fields and checks failed() once.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace rekovo {

class LeReader {
public:
    LeReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit LeReader(std::span<const uint8_t> bytes) : LeReader(bytes.data(), bytes.size()) {}

    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }
    std::span<const uint8_t> span() const { return {data_, size_}; }
    bool failed() const { return failed_; }
    // Whether `count` bytes at `offset` lie inside; asks, does not fail.
    bool fits(size_t offset, size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    // Fields at an offset.
    uint8_t u8(size_t offset) const { return fixed<uint8_t>(offset); }
    uint16_t u16(size_t offset) const { return fixed<uint16_t>(offset); }
    uint32_t u32(size_t offset) const { return fixed<uint32_t>(offset); }
    uint64_t u64(size_t offset) const { return fixed<uint64_t>(offset); }
    int8_t s8(size_t offset) const { return static_cast<int8_t>(u8(offset)); }

    // Unsigned value of `count` (0..8) bytes.
    uint64_t read(size_t offset, size_t count) const {
        if (count > 8 || !check(offset, count)) {
            failed_ = true;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = count; i-- > 0;) value = (value << 8) | data_[offset + i];
        return value;
    }

    // `units` UTF-16 code units at `offset`, as many as fit.
    void utf16(size_t offset, size_t units, std::u16string& out) const {
        out.resize(unitsThatFit(offset, units));
        copyUtf16(offset, out.data(), out.size());
    }
    // As many of `out.size()` units at `offset` as fit, into `out`; returns
    // how many.
    size_t utf16(size_t offset, std::span<char16_t> out) const {
        const size_t count = unitsThatFit(offset, out.size());
        copyUtf16(offset, out.data(), count);
        return count;
    }

    // A reader over `count` bytes at `offset`, with its own cursor and error;
    // an empty, failed one when the range does not fit.
    LeReader bytes(size_t offset, size_t count) const {
        if (!check(offset, count)) return Failed();
        return LeReader(data_ + offset, count);
    }

    // Whether the bytes at `offset` are `text` ("FILE", "NTFS    ").
    bool equals(size_t offset, std::string_view text) const {
        if (!check(offset, text.size())) return false;
        return text.empty() || std::memcmp(data_ + offset, text.data(), text.size()) == 0;
    }

    // The cursor: reads at it move it past what they read.
    size_t position() const { return position_; }
    void seek(size_t offset) { position_ = offset; }
    void skip(size_t count) {
        position_ = count > SIZE_MAX - position_ ? SIZE_MAX : position_ + count;
    }
    uint8_t nextU8() { return next<uint8_t>(); }
    uint16_t nextU16() { return next<uint16_t>(); }
    uint32_t nextU32() { return next<uint32_t>(); }
    uint64_t nextU64() { return next<uint64_t>(); }
    LeReader nextBytes(size_t count) {
        LeReader range = bytes(position_, count);
        skip(count);
        return range;
    }

private:
    static LeReader Failed() {
        LeReader reader(nullptr, 0);
        reader.failed_ = true;
        return reader;
    }

    // Whether a read of `count` bytes at `offset` may go ahead; the first one
    // that may not fails the reader for good.
    bool check(size_t offset, size_t count) const {
        if (!failed_ && fits(offset, count)) return true;
        failed_ = true;
        return false;
    }

    // How many of `units` UTF-16 units at `offset` fit; fewer fails the reader.
    size_t unitsThatFit(size_t offset, size_t units) const {
        const size_t available = !failed_ && fits(offset, 0) ? (size_ - offset) / 2 : 0;
        if (available < units) failed_ = true;
        return std::min(units, available);
    }
    void copyUtf16(size_t offset, char16_t* out, size_t units) const {
        if constexpr (std::endian::native == std::endian::little) {
            if (units > 0) std::memcpy(out, data_ + offset, units * 2);
        } else {
            for (size_t i = 0; i < units; ++i) out[i] = static_cast<char16_t>(u16(offset + 2 * i));
        }
    }

    // The parsers read millions of fields: one load per field, not a loop.
    template <class T>
    T fixed(size_t offset) const {
        if (!check(offset, sizeof(T))) return 0;
        T value;
        std::memcpy(&value, data_ + offset, sizeof(T));
        if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
            value = Swap(value);
        }
        return value;
    }
    template <class T>
    T next() {
        T value = fixed<T>(position_);
        skip(sizeof(T));
        return value;
    }
    template <class T>
    static T Swap(T value) {
        T swapped = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            swapped = static_cast<T>((swapped << 8) | ((value >> (8 * i)) & 0xFF));
        return swapped;
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    mutable bool failed_ = false;
};

}  // namespace rekovo
