/*
 * Turns a first cluster and a byte length into runs of clusters. Content flagged contiguous is
 * taken as one run; other content follows the FAT chain if that is long enough, and falls back to
 * one run if not. The chain passes through ctx.clusterChain, which is left empty afterwards.
 */
#include "engine/exfat/exfat_content.h"

#include <algorithm>
#include <optional>

#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_bitmap.h"
#include "engine/fat/cluster_chain.h"
#include "engine/fat/fat_geometry.h"

namespace rekovo {
namespace {

// Merges neighbours and stops after `needed` links: the chain 5, 6, 7, 10 with 4 needed gives {5,
// 3} and {10, 1}.
std::vector<ClusterRun> RunsOfChain(const std::vector<uint32_t>& chain, uint64_t needed) {
    std::vector<ClusterRun> runs;
    for (size_t i = 0; i < chain.size() && i < needed; ++i) {
        if (!runs.empty() && runs.back().first + runs.back().count == chain[i])
            ++runs.back().count;
        else
            runs.push_back({chain[i], 1});
    }
    return runs;
}

// Consecutive clusters from `first`; a deleted item's stop where the bitmap
// gives a cluster to something else.
std::vector<ClusterRun> ConsecutiveRun(RecoveryContext& ctx, uint32_t first, uint64_t needed,
                                       bool deleted) {
    // One past the last cluster number, since numbering starts at 2. A first cluster at or beyond
    // it gives no run.
    const uint64_t end = uint64_t{UsableClusterCount(ctx)} + 2;
    uint64_t count = first < end ? std::min(needed, end - first) : 0;
    if (deleted && count > 0) {
        // If no bitmap is found, the count stays limited by the volume's end alone.
        std::optional<ExfatBitmap> bitmap = ExfatBitmap::Locate(ctx);
        if (bitmap) {
            uint64_t free = 0;
            while (free < count && !bitmap->inUse(ctx, static_cast<uint32_t>(first + free))) ++free;
            count = free;
        }
    }
    if (count == 0) return {};
    return {ClusterRun{first, static_cast<uint32_t>(count)}};
}

}  // namespace

std::vector<ClusterRun> ExfatContentRuns(RecoveryContext& ctx, uint32_t first, uint64_t length,
                                         bool contiguous, bool deleted) {
    const VolumeInfo& v = ctx.volume;
    if (length == 0 || first < 2 || v.bytesPerCluster == 0) return {};
    // Rounds up: 4097 bytes in clusters of 4096 need 2.
    const uint64_t needed = (length + v.bytesPerCluster - 1) / v.bytesPerCluster;
    if (contiguous) return ConsecutiveRun(ctx, first, needed, deleted);
    BuildClusterChain(ctx, first);
    std::vector<uint32_t> chain;
    chain.swap(ctx.clusterChain);
    // A chain of one link is no evidence on a deleted item: its FAT entry may
    // just have been cleared.
    if (chain.size() >= needed && (!deleted || chain.size() > 1)) return RunsOfChain(chain, needed);
    return ConsecutiveRun(ctx, first, needed, deleted);
}

}  // namespace rekovo
