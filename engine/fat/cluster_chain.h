#pragma once
// Cluster chains read from the first FAT: 12-, 16- and 32-bit FAT entries,
// and exFAT's 32-bit ones.

#include <cstdint>

namespace rekovo {

struct RecoveryContext;

// Replaces ctx.clusterChain with the chain that starts at `first`. Does
// nothing for cluster 1 (the FAT12/FAT16 root). A deleted item's chain holds only
// its first cluster, as its FAT entries are zero.
void BuildClusterChain(RecoveryContext& ctx, uint32_t first);

}  // namespace rekovo
