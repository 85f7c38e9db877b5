#include "engine/fat/folder_walk.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/fat/cluster_chain.h"
#include "engine/fat/directory_buffer.h"
#include "engine/fat/fat_geometry.h"
#include "engine/item_tree.h"
#include "engine/item_walk.h"
#include "engine/le_reader.h"
#include "engine/sector_reader.h"
#include "frontend/frontend.h"

namespace rekovo {
namespace {

bool ReadFixedRoot(RecoveryContext& ctx, ItemNode* folder, WalkMode mode) {
    const VolumeInfo& v = ctx.volume;
    std::vector<uint8_t> buffer(static_cast<size_t>(v.rootSectors) * v.bytesPerSector, 0);
    ReadSectors(ctx, buffer.data(), buffer.size(), v.partitionStartLba + v.rootLba);
    std::u16string longName;
    ParseDirectoryBuffer(ctx, buffer, folder, mode, longName);
    return true;
}

// Reads the folder's chain cluster by cluster. Any folder but the FAT32 root
// must start with its own "." and ".." entries to be read at all. True when
// the first cluster was taken as the folder's (for a deleted folder on a
// mounted drive: when it names the folder as "." and its parent as "..").
bool ReadChainedFolder(RecoveryContext& ctx, ItemNode* folder, WalkMode mode, bool isRoot) {
    const VolumeInfo& v = ctx.volume;
    BuildClusterChain(ctx, folder->key);
    std::vector<uint32_t> chain;
    chain.swap(ctx.clusterChain);
    std::vector<uint8_t> buffer(v.bytesPerCluster);
    std::u16string longName;
    bool taken = false;
    for (size_t i = 0; i < chain.size(); ++i) {
        ReadSectors(ctx, buffer.data(), buffer.size(), FatClusterLba(v, chain[i]));
        if (i == 0 && !isRoot) {
            if (!IsFolderStart(buffer)) break;
            taken = mode != WalkMode::Mounted || folder->isPresent() ||
                    FolderStartBelongsTo(buffer, folder, v);
        }
        if (ParseDirectoryBuffer(ctx, buffer, folder, mode, longName) == BufferEnd::FolderEnded)
            break;
    }
    return taken || isRoot;
}

void CountFiles(RecoveryContext& ctx, const ItemNode* folder) {
    for (const ItemNode* child = folder->firstChild; child; child = child->nextSibling)
        if (!child->isFolder()) ++ctx.filesFound;
}

}  // namespace

bool ReadDirectory(RecoveryContext& ctx, ItemNode* folder, WalkMode mode) {
    const VolumeInfo& v = ctx.volume;
    if (folder->key == KEY_LOST || v.bytesPerCluster == 0) return false;
    if (HasFixedRootArea(v.kind) && folder->key == 1) return ReadFixedRoot(ctx, folder, mode);
    return ReadChainedFolder(ctx, folder, mode, v.kind == VolumeKind::Fat32 && folder->key == 2);
}

void WalkFolderTree(RecoveryContext& ctx, ItemNode* folder,
                    const std::function<bool(ItemNode*)>& readFolder) {
    // A damaged folder can name one subfolder from many entries, at every
    // level, and the tree would grow exponentially; entries can also lead
    // back to a folder above. A folder's clusters are read once through an
    // existing entry and at most twice through deleted ones (a renamed
    // folder's old entries still show the content), which keeps the tree
    // linear in the entries on disk. Children come newest entry first, so a
    // live folder's reading must not depend on the deleted entries met before.
    constexpr uint8_t kMaxDeletedReads = 2;
    struct Reads {
        bool existing = false;
        uint8_t deleted = 0;
    };
    std::unordered_map<uint32_t, Reads> reads;
    auto read = [&](ItemNode* f) {
        Reads& done = reads[f->key];
        if (f->isPresent()) {
            if (!done.existing && readFolder(f)) done.existing = true;
        } else if (done.deleted < kMaxDeletedReads && readFolder(f)) {
            ++done.deleted;
        }
        CountFiles(ctx, f);
    };
    read(folder);
    // A folder's children exist once it has been read, so it is read when
    // visited, before the walk goes into it.
    WalkItems(folder, [&](ItemNode* child, size_t) {
        ctx.frontend->progress(static_cast<uint32_t>(ctx.filesVisited),
                               static_cast<uint32_t>(ctx.filesFound));
        if (!ctx.running()) return WalkStep::Stop;
        if (!child->isFolder()) {
            ++ctx.filesVisited;
            return WalkStep::SkipChildren;
        }
        read(child);
        return WalkStep::EnterChildren;
    });
}

void WalkFolders(RecoveryContext& ctx, ItemNode* folder, WalkMode mode) {
    WalkFolderTree(ctx, folder, [&](ItemNode* f) { return ReadDirectory(ctx, f, mode); });
}

void AddFolderFromStart(RecoveryContext& ctx, std::span<const uint8_t> start, uint32_t cluster,
                        uint32_t parentKey) {
    ItemNode* node = ctx.itemTree.newNode();
    node->flags = ITEM_FOLDER;
    node->creationDate = LeReader(start).u16(dir_entry::kCreationDate);
    node->key = cluster;
    node->parentKey = parentKey;
    node->name = ctx.itemTree.names().keep(PlaceholderName(cluster));
    ItemNode* folder = FindOrInsertFolder(ctx, node);
    if (folder != node) {
        folder->creationDate = node->creationDate;
        folder->parentKey = node->parentKey;
        ctx.itemTree.freeNode(node);
    }
    if (folder->parentKey != KEY_UNKNOWN) AttachToParent(ctx, folder);
}

void FindDirectoryClusters(RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    if (v.bytesPerSector == 0) return;
    const uint32_t rootKey = FatRootKey(v);
    std::vector<uint8_t> sector(v.bytesPerSector);
    try {
        // Clusters run from 2 to the count + 1.
        const uint32_t end = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{UsableClusterCount(ctx)} + 2, UINT32_MAX));
        for (uint32_t n = v.kind == VolumeKind::Fat32 ? 3 : 2; n < end && ctx.running(); ++n) {
            ctx.frontend->progress(n, v.clusterCount);
            ReadSectors(ctx, sector.data(), sector.size(), FatClusterLba(v, n));
            if (!IsFolderStart(sector)) continue;
            if (EntryCluster(sector, 0) != n) continue;
            const uint32_t parent = EntryCluster(sector, kDirEntryBytes);
            AddFolderFromStart(ctx, sector, n, parent == 0 ? rootKey : parent);
        }
    } catch (const AbortException&) {
        // The search ends; the scan goes on with what it found.
    }
}

}  // namespace rekovo
