#include "engine/deep/lost_exfat_folders.h"

#include <unordered_set>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/deep/claimed_clusters.h"
#include "engine/deep/unclaimed_read.h"
#include "engine/exfat/exfat_entry_set.h"
#include "engine/exfat/exfat_folder.h"
#include "engine/fat/folder_walk.h"
#include "engine/item_tree.h"
#include "engine/item_walk.h"

namespace rekovo {
namespace {

// A found folder's length is unknown until a parent lists it: it is read as
// one cluster, and its next clusters, when they start with entry sets of
// their own, are found folders too (dropped again when a parent's length
// covers them).
ItemNode* FoundFolder(RecoveryContext& ctx, uint64_t cluster, uint32_t clusterBytes) {
    ItemNode* folder = ctx.itemTree.newNode();
    folder->flags = ITEM_FOLDER;
    folder->key = static_cast<uint32_t>(cluster);
    folder->parentKey = KEY_LOST;
    folder->name = ctx.itemTree.names().keep(PlaceholderName(folder->key));
    folder->contiguous = true;
    folder->validSize = clusterBytes;
    return folder;
}

// The clusters every folder below `top` (not `top` itself) is read from.
void AddFolderClusters(const ItemNode& top, uint32_t clusterBytes,
                       std::unordered_set<uint32_t>& clusters) {
    ForEachItem(&top, [&](const ItemNode* item, size_t) {
        if (!item->isFolder()) return false;
        const uint64_t count =
            item->contiguous
                ? std::max<uint64_t>(1, (item->validSize + clusterBytes - 1) / clusterBytes)
                : 1;
        for (uint64_t c = 0; c < count && c < 65536; ++c)
            clusters.insert(static_cast<uint32_t>(item->key + c));
        return true;
    });
}

}  // namespace

std::vector<ItemNode*> FindLostExfatFolders(RecoveryContext& ctx, const ClusterSpace& space,
                                            ClusterSet& claimed, DeepProgress& progress) {
    const VolumeInfo& v = ctx.volume;
    const ExfatBounds bounds{v.clusterCount, v.bytesPerCluster};
    const uint32_t clusterBytes = space.bytesPerCluster();
    ItemNode* lost = LostFolder(ctx);
    std::vector<ItemNode*> found;
    bool readFailed = false;
    try {
        ForEachUnclaimedCluster(ctx, space, claimed, progress,
                                [&](uint64_t cluster, std::span<const uint8_t> bytes) {
                                    if (ParseEntry(bytes, 0, bounds).kind != EntryKind::Item)
                                        return;
                                    found.push_back(FoundFolder(ctx, cluster, clusterBytes));
                                });
    } catch (const AbortException&) {
        readFailed = true;
    }
    std::unordered_set<uint32_t> listed;
    for (ItemNode* folder : found) {
        if (readFailed || !ctx.running()) break;
        // A folder a walked one listed is already in the tree, by its name.
        if (listed.count(folder->key)) continue;
        try {
            WalkFolderTree(ctx, folder, [&](ItemNode* f) { return ReadExfatFolder(ctx, f); });
        } catch (const AbortException&) {
            readFailed = true;
        }
        AddFolderClusters(*folder, clusterBytes, listed);
    }
    std::vector<ItemNode*> tops;
    for (ItemNode* folder : found) {
        // Listed by another: that one holds it (a walked copy stays out of the tree).
        if (listed.count(folder->key)) continue;
        PrependChild(lost, folder);
        ClaimItemClusters(space, *folder, claimed);
        tops.push_back(folder);
    }
    return tops;
}

}  // namespace rekovo
