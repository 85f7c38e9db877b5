#pragma once
// Finds files by their content in the parts of a volume no file system
// structure claims: each cluster start is checked for the signatures of the
// known formats, and a match is followed by its format's checker to the end
// the format gives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rekovo {

struct CarvedFile {
    std::string
        type;  // file name extension without dot: "jpg", "png", "pdf", "docx", "cr2", "mp4", ...
    uint64_t firstByte = 0;    // offset from the volume's start
    uint64_t size = 0;         // bytes the format says the file has (cut where checks failed)
    bool sizeGuessed = false;  // the end was not found within the format's bound
};

struct ByteRange {
    uint64_t first = 0;
    uint64_t size = 0;
};

// Reads `size` bytes at `offset` of the volume into `out`; returns how many could be read
// (fewer at the end or where sectors are unreadable: the carver treats the rest as absent).
using VolumeReadFn = std::function<size_t(uint64_t offset, uint8_t* out, size_t size)>;

struct CarveControl {
    std::function<bool()> keepRunning;  // false: stop, return what was found so far
    std::function<void(uint64_t bytesDone, uint64_t bytesTotal, uint64_t filesFound)> progress;
};

// Files found by content in the unclaimed ranges, in order of firstByte. A file may start
// only at a multiple of clusterSize from the volume start (within the ranges). Ranges that
// overlap or meet are one: a file may run on from one into the next, never past a range's
// end nor into bytes that could not be read (it is cut there, its size a guess). A file
// found inside one already carved is not carved again. A clusterSize of 0 finds nothing.
// clusterOrigin: where a cluster starts when clusters do not start at multiples of
// clusterSize from the volume start (FAT and exFAT: the first byte of cluster 2); files then
// start only at clusterOrigin plus or minus a multiple of clusterSize.
std::vector<CarvedFile> CarveUnclaimed(const VolumeReadFn& read,
                                       const std::vector<ByteRange>& unclaimed,
                                       uint32_t clusterSize, const CarveControl& control,
                                       uint64_t clusterOrigin = 0);

}  // namespace rekovo
