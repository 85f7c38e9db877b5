#pragma once
// The carver's one pass over a range of the volume: bytes are read in large
// reads, in order, into a window that moves forward. A checker may look ahead
// through it; a look far ahead or back (an IFD pointer, a box header past a
// large box) is a small read of its own that leaves the window where it is.
// Bytes the volume could not give are holes, a cluster at a time.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/carve/carver.h"

namespace rekovo {

class ByteWindow {
public:
    // Reads large enough for any device, a buffer small enough to stay in the
    // processor's cache (8 MiB ran at a third of the speed).
    static constexpr size_t kCapacity = size_t{4} << 20;

    // Clusters start where an offset's remainder by clusterSize is clusterPhase.
    ByteWindow(const VolumeReadFn& read, ByteRange range, uint32_t clusterSize,
               size_t capacity = kCapacity, uint32_t clusterPhase = 0);

    uint64_t rangeEnd() const { return end_; }
    // The first cluster start at or after `offset`; UINT64_MAX when there is none.
    uint64_t nextClusterStart(uint64_t offset) const;
    // Bytes from here on are kept while the buffer has room: the start of the
    // candidate a checker is following.
    void pin(uint64_t offset) { pin_ = offset; }

    // Up to `want` readable bytes at `offset`, contiguous; fewer where the
    // range or the readable bytes end, none inside a hole. Valid until the
    // next call.
    std::span<const uint8_t> view(uint64_t offset, size_t want);
    // The first byte in [from, to) that cannot be read, or `to`; reads
    // forward through the window.
    uint64_t readableEnd(uint64_t from, uint64_t to);

private:
    struct Hole {
        uint64_t first;
        uint64_t end;
    };
    uint64_t bufferEnd() const { return bufferStart_ + bufferLength_; }
    std::span<const uint8_t> sideRead(uint64_t offset, size_t want);
    void readMore();
    const Hole* holeAt(uint64_t offset) const;
    void forgetHolesBehind();

    const VolumeReadFn& read_;
    uint64_t end_;
    uint32_t clusterSize_;
    uint32_t clusterPhase_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> side_;
    uint64_t bufferStart_;
    size_t bufferLength_ = 0;
    uint64_t next_;  // where the next read starts: the buffer's end, or past a hole after it
    uint64_t pin_;
    std::vector<Hole> holes_;
};

}  // namespace rekovo
