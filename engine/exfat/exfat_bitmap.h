#pragma once
// exFAT's allocation bitmap: one bit per cluster of the heap, set when the
// cluster is in use. Found through its entry in the root folder.

#include <cstdint>
#include <optional>
#include <vector>

namespace rekovo {

struct RecoveryContext;

class ExfatBitmap {
public:
    // The first bitmap named in the root folder's first cluster, or nothing.
    static std::optional<ExfatBitmap> Locate(RecoveryContext& ctx);

    // Whether the bitmap marks `cluster` in use; a cluster past the bitmap
    // counts as in use.
    bool inUse(RecoveryContext& ctx, uint32_t cluster);

    // The whole bitmap, a cluster per read; none when part of it could not
    // be read.
    std::optional<std::vector<uint8_t>> readAll(RecoveryContext& ctx) const;

private:
    std::vector<uint32_t> clusters_;  // the bitmap's own cluster chain
    uint64_t bytes_ = 0;
    std::vector<uint8_t> sector_;
    uint64_t loadedLba_ = ~0ull;
};

}  // namespace rekovo
