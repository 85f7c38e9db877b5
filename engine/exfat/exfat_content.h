#pragma once
// Where an exFAT file's or folder's content lies: runs of consecutive
// clusters, from its stream extension and the FAT.

#include <cstdint>
#include <vector>

namespace rekovo {

struct RecoveryContext;

struct ClusterRun {
    uint32_t first = 0;
    uint32_t count = 0;
};

// The clusters holding `length` bytes from cluster `first`: consecutive ones
// for content without a FAT chain; otherwise along the FAT chain when its
// length fits, else (a deleted item's chain was cleared) consecutive ones from
// the first, as on FAT. A deleted item read that way stops at the first
// cluster the allocation bitmap gives to something else, so that no other
// file's bytes pass for its own: the runs may then hold less than `length`.
// Never past the volume's last cluster.
std::vector<ClusterRun> ExfatContentRuns(RecoveryContext& ctx, uint32_t first, uint64_t length,
                                         bool contiguous, bool deleted);

}  // namespace rekovo
