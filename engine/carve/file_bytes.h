#pragma once
// What a format checker sees: the bytes of one candidate, from its first
// byte, up to the format's bound, through the carver's window. Offsets are
// from the candidate's first byte.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/carve/byte_window.h"
#include "engine/le_reader.h"

namespace rekovo {

// Bytes copied out of the window with a field reader over them: a later view
// may move the window, and these stay as they were.
struct CopiedBytes {
    std::vector<uint8_t> copy;
};
class Fields : private CopiedBytes, public LeReader {
public:
    explicit Fields(std::span<const uint8_t> bytes)
        : CopiedBytes{{bytes.begin(), bytes.end()}}, LeReader(copy.data(), copy.size()) {}
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;
    // A moved vector keeps its storage, so the reader still points at it.
    Fields(Fields&&) = default;
};

class FileBytes {
public:
    FileBytes(ByteWindow& window, uint64_t first, uint64_t bound)
        : window_(window),
          first_(first),
          formatBound_(bound),
          bound_(std::min(bound, window.rangeEnd() - first)) {}

    // Bytes the candidate may hold at most: the format's bound, or less where the range ends.
    uint64_t bound() const { return bound_; }
    // Whether `end` reaches the format's own bound (not merely the range's end).
    bool reachesFormatBound(uint64_t end) const { return end >= formatBound_; }
    // The first cluster start after `offset`, from the candidate's first byte.
    uint64_t nextClusterStart(uint64_t offset) const {
        uint64_t start = window_.nextClusterStart(first_ + offset + 1);
        return start == UINT64_MAX ? UINT64_MAX : start - first_;
    }

    std::span<const uint8_t> view(uint64_t offset, size_t want) {
        if (offset >= bound_) return {};
        return window_.view(first_ + offset,
                            static_cast<size_t>(std::min<uint64_t>(want, bound_ - offset)));
    }
    // A field reader over a copy of `want` bytes at `offset`: reads past what could be had fail.
    Fields fields(uint64_t offset, size_t want) { return Fields(view(offset, want)); }
    uint64_t readableEnd(uint64_t end) {
        return window_.readableEnd(first_, first_ + std::min(end, bound_)) - first_;
    }

private:
    ByteWindow& window_;
    uint64_t first_;
    uint64_t formatBound_;
    uint64_t bound_;
};

// Big-endian fields through the bounds-checked reader.
inline uint16_t Be16(const LeReader& r, size_t offset) {
    uint16_t v = r.u16(offset);
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
inline uint32_t Be32(const LeReader& r, size_t offset) {
    return (uint32_t{Be16(r, offset)} << 16) | Be16(r, offset + 2);
}
inline uint64_t Be64(const LeReader& r, size_t offset) {
    return (uint64_t{Be32(r, offset)} << 32) | Be32(r, offset + 4);
}

}  // namespace rekovo
