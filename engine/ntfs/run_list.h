#pragma once
// Decoded NTFS data runs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rekovo {

struct DataRun {
    uint64_t length = 0;  // clusters; 0 with lcn 0 for a run without clusters on disk
    uint64_t lcn = 0;     // first cluster, 0 when the run has no clusters on disk
    // For a run without clusters on disk: how many clusters of zeros it stands for.
    uint64_t sparseLength = 0;
};

using RunList = std::vector<DataRun>;

// Length and offset fields take up to 8 bytes each: volumes past 2^32
// clusters need more than 4.
constexpr size_t kMaxRunFieldBytes = 8;

// Appends the runs of the mapping-pairs array at `offset` of `bytes` (an
// attribute's own bytes) to `list`; ends quietly at a malformed header or
// at the end of the bytes.
void DecodeRunList(std::span<const uint8_t> bytes, size_t offset, RunList& list);

}  // namespace rekovo
