// The carver over the input as a volume of 512-byte clusters, with the
// clusters the first byte names unreadable and a cluster grid the input's
// length shifts: the files it finds are in order, inside the volume, start
// at cluster starts and do not overlap.

#include <algorithm>

#include "engine/carve/carver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    if (size < 1) return 0;
    const uint32_t clusterSize = 512;
    const uint8_t badEvery = data[0];  // every n-th cluster unreadable, none when 0
    const uint8_t* bytes = data + 1;
    const uint64_t length = size - 1;
    VolumeReadFn read = [&](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        size_t n = 0;
        for (; n < count && offset + n < length; ++n) {
            uint64_t cluster = (offset + n) / clusterSize;
            if (badEvery != 0 && cluster % badEvery == badEvery - 1u) break;
            out[n] = bytes[offset + n];
        }
        return n;
    };
    // Two ranges with a claimed cluster between them, when the volume has room.
    std::vector<ByteRange> ranges = {{0, length}};
    if (length > 4 * clusterSize)
        ranges = {{0, 2 * clusterSize}, {3 * clusterSize, length - 3 * clusterSize}};
    const uint64_t origin = (length % 7) * 64;
    std::vector<CarvedFile> files = CarveUnclaimed(read, ranges, clusterSize, {}, origin);
    uint64_t end = 0;
    for (const CarvedFile& f : files) {
        fuzz::Check(f.firstByte % clusterSize == origin && f.firstByte >= end && f.size > 0);
        fuzz::Check(f.firstByte + f.size <= length);
        bool inRange = false;
        for (const ByteRange& r : ranges)
            inRange |= f.firstByte >= r.first && f.firstByte + f.size <= r.first + r.size;
        fuzz::Check(inRange);
        end = f.firstByte + f.size;
    }
    return 0;
}
