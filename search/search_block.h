#pragma once
// A block of the disk read by the lost-partition search, and what its check
// found in it.

#include <cstdint>
#include <vector>

#include "disk/aligned_buffer.h"

namespace rekovo {

// What a sector looks like to the search; other sectors are not kept.
enum class SectorKind : uint8_t { Fat16Boot, Fat32Boot, NtfsBoot, ExfatBoot, FatStart };

struct SectorCandidate {
    uint32_t index;  // in its block
    SectorKind kind;
};

struct SearchBlock {
    AlignedBuffer bytes;
    uint64_t firstLba = 0;
    uint64_t sectorCount = 0;
    // What the check found: the sectors worth a closer look, in disk order.
    std::vector<SectorCandidate> candidates;
};

}  // namespace rekovo
