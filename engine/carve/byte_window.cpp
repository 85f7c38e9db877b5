#include "engine/carve/byte_window.h"

#include <algorithm>
#include <cstring>

namespace rekovo {

namespace {

// A small range needs no more than itself (free space comes in many small
// ranges), and any range room for a few clusters.
size_t BufferBytes(uint64_t rangeBytes, uint32_t clusterSize, size_t capacity) {
    uint64_t least = 4 * uint64_t{clusterSize};
    uint64_t most = std::max<uint64_t>(capacity, least);
    return static_cast<size_t>(std::min(std::max(rangeBytes, least), most));
}

}  // namespace

ByteWindow::ByteWindow(const VolumeReadFn& read, ByteRange range, uint32_t clusterSize,
                       size_t capacity, uint32_t clusterPhase)
    : read_(read),
      end_(range.size > UINT64_MAX - range.first ? UINT64_MAX : range.first + range.size),
      clusterSize_(clusterSize == 0 ? 512 : clusterSize),
      clusterPhase_(clusterPhase % clusterSize_),
      buffer_(BufferBytes(end_ - range.first, clusterSize_, capacity)),
      bufferStart_(range.first),
      next_(range.first),
      pin_(range.first) {}

uint64_t ByteWindow::nextClusterStart(uint64_t offset) const {
    uint64_t ahead = (clusterPhase_ + clusterSize_ - offset % clusterSize_) % clusterSize_;
    return offset > UINT64_MAX - ahead ? UINT64_MAX : offset + ahead;
}

// Holes behind both the buffer and the candidate no longer matter.
void ByteWindow::forgetHolesBehind() {
    std::erase_if(holes_,
                  [&](const Hole& hole) { return hole.end <= std::min(bufferStart_, pin_); });
}

const ByteWindow::Hole* ByteWindow::holeAt(uint64_t offset) const {
    for (const Hole& hole : holes_) {
        if (offset >= hole.first && offset < hole.end) return &hole;
    }
    return nullptr;
}

std::span<const uint8_t> ByteWindow::sideRead(uint64_t offset, size_t want) {
    if (holeAt(offset) != nullptr) return {};
    side_.resize(want);
    size_t got = std::min(read_(offset, side_.data(), want), want);
    return {side_.data(), got};
}

void ByteWindow::readMore() {
    size_t room = buffer_.size() - bufferLength_;
    size_t count = static_cast<size_t>(std::min<uint64_t>(room, end_ - next_));
    size_t got = std::min(read_(next_, buffer_.data() + bufferLength_, count), count);
    bufferLength_ += got;
    next_ += got;
    if (got < count) {
        // The cluster holding the first byte that could not be read is absent;
        // reading starts again at the next one.
        uint64_t holeEnd = nextClusterStart(next_ + 1);
        if (holeEnd > end_) holeEnd = end_;
        // A run of unreadable clusters is one hole, so that a failing area
        // costs no more to look up than a bad sector.
        if (!holes_.empty() && holes_.back().end == next_) {
            holes_.back().end = holeEnd;
        } else {
            holes_.push_back({next_, holeEnd});
        }
        next_ = holeEnd;
    }
}

std::span<const uint8_t> ByteWindow::view(uint64_t offset, size_t want) {
    if (offset >= end_) return {};
    want = static_cast<size_t>(std::min<uint64_t>({want, end_ - offset, buffer_.size() / 2}));
    if (offset < bufferStart_ || offset > bufferEnd() + buffer_.size() / 2)
        return sideRead(offset, want);
    for (;;) {
        uint64_t haveEnd = bufferEnd();
        auto inBuffer = [&]() -> std::span<const uint8_t> {
            if (offset >= haveEnd) return {};
            size_t at = static_cast<size_t>(offset - bufferStart_);
            return {buffer_.data() + at, std::min<size_t>(want, bufferLength_ - at)};
        };
        if (offset + want <= haveEnd) return inBuffer();
        if (next_ != haveEnd) {
            // A hole ends the buffer: what lies before it, nothing inside it,
            // a fresh buffer after it.
            if (offset < next_) return inBuffer();
            bufferStart_ = next_;
            bufferLength_ = 0;
            forgetHolesBehind();
            continue;
        }
        if (next_ >= end_) return inBuffer();
        // Make room: keep the pinned candidate when that leaves a large read.
        uint64_t keepFrom = std::min(offset, haveEnd);
        if (pin_ >= bufferStart_ && pin_ < keepFrom &&
            buffer_.size() - (haveEnd - pin_) >= buffer_.size() / 4) {
            keepFrom = pin_;
        }
        size_t drop = static_cast<size_t>(keepFrom - bufferStart_);
        if (drop > 0) {
            std::memmove(buffer_.data(), buffer_.data() + drop, bufferLength_ - drop);
            bufferStart_ += drop;
            bufferLength_ -= drop;
        }
        forgetHolesBehind();
        readMore();
    }
}

uint64_t ByteWindow::readableEnd(uint64_t from, uint64_t to) {
    to = std::min(to, end_);
    for (const Hole& hole : holes_) {
        if (hole.first >= from && hole.first < to) to = hole.first;
    }
    // Bytes behind the buffer were read on the way (holes among them kept).
    uint64_t at = std::max(from, std::min(bufferStart_, to));
    while (at < to) {
        auto bytes = view(at, static_cast<size_t>(std::min<uint64_t>(to - at, buffer_.size() / 2)));
        if (bytes.empty()) return at;
        at += bytes.size();
    }
    return to;
}

}  // namespace rekovo
