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

// Whether a chain of `links` clusters holds a file of `size` bytes: it has
// the clusters the size needs, no more. Otherwise the file is read from the
// clusters that follow its first one.
inline bool ChainFitsSize(uint64_t links, uint32_t bytesPerCluster, uint64_t size) {
    const uint64_t chainBytes = links * bytesPerCluster;
    return chainBytes - bytesPerCluster <= size && size <= chainBytes;
}

}  // namespace rekovo
