/*
 * Sorts and joins the given ranges, then walks each one cluster by cluster through a window of its
 * own, asking IdentifyFileAt whether a file starts there. A hit moves the walk past the file's
 * end, a miss moves it one cluster on. The keepRunning callback is asked before each cluster, and
 * stopping returns the files found so far.
 */
#include "engine/carve/carver.h"

#include <algorithm>

#include "engine/carve/byte_window.h"
#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

constexpr uint64_t kProgressStep = uint64_t{16} << 20;

// The ranges in order, overlaps and neighbours joined: a file may run on
// from one into the next.
std::vector<ByteRange> JoinedRanges(std::vector<ByteRange> ranges) {
    std::erase_if(ranges, [](const ByteRange& r) { return r.size == 0; });
    // Keeps first + size from wrapping, which the sums below rely on.
    for (ByteRange& r : ranges) r.size = std::min(r.size, UINT64_MAX - r.first);
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
    std::vector<ByteRange> joined;
    for (const ByteRange& r : ranges) {
        // With <=, ranges that only touch join too: {0, 4096} and {4096, 4096} become {0, 8192}.
        if (!joined.empty() && r.first <= joined.back().first + joined.back().size) {
            // The max matters when r lies wholly inside the joined range, which must not shrink.
            uint64_t end = std::max(joined.back().first + joined.back().size, r.first + r.size);
            joined.back().size = end - joined.back().first;
        } else {
            joined.push_back(r);
        }
    }
    return joined;
}

}  // namespace

std::vector<CarvedFile> CarveUnclaimed(const VolumeReadFn& read,
                                       const std::vector<ByteRange>& unclaimed,
                                       uint32_t clusterSize, const CarveControl& control,
                                       uint64_t clusterOrigin) {
    std::vector<CarvedFile> found;
    // Returns before the modulo by clusterSize below, and without a progress call.
    if (clusterSize == 0 || !read) return found;
    std::vector<ByteRange> ranges = JoinedRanges(unclaimed);
    uint64_t total = 0;
    for (const ByteRange& r : ranges) total += r.size;
    auto keepRunning = [&] { return !control.keepRunning || control.keepRunning(); };
    auto report = [&](uint64_t done) {
        if (control.progress) control.progress(done, total, found.size());
    };
    uint64_t doneBefore = 0;  // bytes of the ranges already passed
    uint64_t reported = 0;
    for (const ByteRange& range : ranges) {
        // An origin of 5120 with 4096-byte clusters gives phase 1024, so candidates stand at 1024,
        // 5120, 9216.
        ByteWindow window(read, range, clusterSize, ByteWindow::kCapacity,
                          static_cast<uint32_t>(clusterOrigin % clusterSize));
        uint64_t end = range.first + range.size;
        for (uint64_t at = window.nextClusterStart(range.first); at < end;) {
            if (!keepRunning()) {
                report(doneBefore + (at - range.first));
                return found;
            }
            window.pin(at);
            std::optional<CarvedFile> file = IdentifyFileAt(window, at);
            uint64_t next = at + clusterSize;
            if (file) {
                // What lies inside a carved file is part of it, not another file.
                next = window.nextClusterStart(file->firstByte + file->size);
                found.push_back(std::move(*file));
            }
            // A sum that wrapped past UINT64_MAX ends this range instead of restarting at a low
            // offset.
            at = next < at ? end : next;
            // The next cluster start may lie past the range, so it is capped to keep done within
            // total.
            uint64_t done = doneBefore + (std::min(at, end) - range.first);
            if (done - reported >= kProgressStep) {
                report(done);
                reported = done;
            }
        }
        doneBefore += range.size;
    }
    report(total);
    return found;
}

}  // namespace rekovo
