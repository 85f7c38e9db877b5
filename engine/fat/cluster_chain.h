#pragma once
// Cluster chains read from the first FAT.

#include <cstdint>

namespace rekovo {

struct RecoveryContext;

// Replaces ctx.clusterChain with the chain that starts at `first`. Does
// nothing for cluster 1 (the FAT16 root). A deleted item's chain holds only
// its first cluster, as its FAT entries are zero.
void BuildClusterChain(RecoveryContext& ctx, uint32_t first);

}  // namespace rekovo
