/*
 * Builds the set of clusters a search of free space must skip. It starts from the volume's own
 * allocation, or from an empty set when there is none, and on FAT and exFAT adds the clusters of
 * items no longer present. The lost-folder searches use the same item walk to add what they found
 * to a set they already hold.
 */
#include "engine/deep/claimed_clusters.h"

#include <algorithm>

#include "engine/condition/exfat_allocation.h"
#include "engine/condition/fat_allocation.h"
#include "engine/condition/ntfs_allocation.h"
#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/item_walk.h"

namespace rekovo {
namespace {

// A read that aborts counts as no allocation, so the claims then rest on the items alone, and on
// NTFS nothing is claimed.
std::optional<ClusterSet> LoadAllocation(RecoveryContext& ctx) {
    try {
        switch (ctx.volume.kind) {
            case VolumeKind::None:
                return std::nullopt;
            case VolumeKind::Ntfs:
                return LoadNtfsAllocation(ctx);
            case VolumeKind::Exfat:
                return LoadExfatAllocation(ctx);
            default:
                return LoadFatAllocation(ctx);
        }
    } catch (const AbortException&) {
        return std::nullopt;
    }
}

// An existing item's clusters are the allocation's (along its chain, which
// may be fragmented); a deleted or lost one's follow its first.
void ClaimOne(const ClusterSpace& space, const ItemNode& item, ClusterSet& claimed) {
    if (item.isPresent() || item.key < space.firstNumber || item.key >= space.end()) return;
    const uint64_t clusterBytes = space.bytesPerCluster();
    // Rounded up to whole clusters, and one even for an empty file: 10000 bytes in clusters of
    // 4096 need 3, so key 7 claims 7, 8 and 9.
    const uint64_t needed =
        item.isFolder() ? 1 : std::max<uint64_t>(1, (item.size + clusterBytes - 1) / clusterBytes);
    const uint64_t last = std::min(space.end(), item.key + needed);
    for (uint64_t c = item.key; c < last; ++c) claimed.set(c);
}

}  // namespace

void ClaimItemClusters(const ClusterSpace& space, const ItemNode& top, ClusterSet& claimed) {
    // The walk visits only what lies below `top`, so `top` is claimed on its own.
    ClaimOne(space, top, claimed);
    ForEachItem(&top, [&](const ItemNode* item, size_t) {
        if (item->flags & ITEM_CARVED) return false;
        ClaimOne(space, *item, claimed);
        return true;
    });
}

ClusterSet ClaimedClusters(RecoveryContext& ctx, const ClusterSpace& space) {
    std::optional<ClusterSet> allocation = LoadAllocation(ctx);
    // The set must reach space.end(), as items may claim any number below it: an allocation that
    // falls short is copied into a full-sized set.
    ClusterSet claimed = allocation && allocation->size() >= space.end() ? std::move(*allocation)
                                                                         : ClusterSet(space.end());
    if (allocation && allocation->size() < space.end())
        for (uint64_t c = 0; c < allocation->size(); ++c)
            if (allocation->inUse(c)) claimed.set(c);
    // NTFS keys are record numbers, not clusters: the allocation alone says
    // what its files hold.
    const VolumeKind kind = ctx.volume.kind;
    if (ctx.rootItem && kind != VolumeKind::Ntfs && kind != VolumeKind::None)
        ClaimItemClusters(space, *ctx.rootItem, claimed);
    return claimed;
}

}  // namespace rekovo
