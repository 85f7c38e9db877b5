/*
 * Reads exFAT folders into the item tree. For each folder, FolderRuns locates the clusters,
 * ReadRuns gathers them into one buffer, ParseEntry picks out the entry sets, and NodeFromSet
 * makes a child node from each accepted one. A child folder's node keeps the first cluster, length
 * and chain flag, which FolderRuns needs once the walk reaches that folder.
 */
#include "engine/exfat/exfat_folder.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_content.h"
#include "engine/exfat/exfat_entry_layout.h"
#include "engine/exfat/exfat_entry_set.h"
#include "engine/fat/cluster_chain.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/folder_walk.h"
#include "engine/item_tree.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

// No folder is longer than this (256 MiB): a damaged length cannot make a
// folder's buffer grow without bound.
constexpr uint64_t kMaxFolderBytes = uint64_t{256} << 20;

std::vector<ClusterRun> FolderRuns(RecoveryContext& ctx, const ItemNode* folder) {
    if (folder == ctx.rootItem) {
        // The root has no stream extension: its FAT chain is its length.
        BuildClusterChain(ctx, folder->key);
        std::vector<ClusterRun> runs;
        for (uint32_t cluster : ctx.clusterChain) {
            // Joins neighbouring clusters so that they are read together: the chain 5, 6, 7, 20
            // becomes {5, 3} and {20, 1}.
            if (!runs.empty() && runs.back().first + runs.back().count == cluster)
                ++runs.back().count;
            else
                runs.push_back({cluster, 1});
        }
        return runs;
    }
    // For a folder, validSize is the full length from its entry set; NodeFromSet leaves its size
    // at 0.
    return ExfatContentRuns(ctx, folder->key, folder->validSize, folder->contiguous,
                            !folder->isPresent());
}

std::vector<uint8_t> ReadRuns(RecoveryContext& ctx, const std::vector<ClusterRun>& runs) {
    const VolumeInfo& v = ctx.volume;
    std::vector<uint8_t> bytes;
    for (const ClusterRun& run : runs) {
        // Counts the whole clusters that still fit under the limit. A run that is too long is cut
        // to that room, and once none is left the loop ends with what was read so far.
        const uint64_t room = (kMaxFolderBytes - bytes.size()) / v.bytesPerCluster;
        const uint64_t count = std::min<uint64_t>(run.count, room);
        if (count == 0) break;
        const size_t at = bytes.size();
        bytes.resize(at + count * v.bytesPerCluster);
        ReadSectors(ctx, bytes.data() + at, count * v.bytesPerCluster, FatClusterLba(v, run.first));
    }
    return bytes;
}

ItemNode* NodeFromSet(RecoveryContext& ctx, const ExfatEntrySet& set, const ItemNode* folder) {
    ItemNode* node = ctx.itemTree.newNode();
    node->name = ctx.itemTree.names().keep(set.name);
    node->key = set.firstCluster;
    node->parentKey = folder->key;
    node->creationDate = set.createdDate;
    node->lastDate = set.accessedDate;
    node->contiguous = set.noFatChain;
    // A folder keeps its own length where a file keeps what was written.
    node->size = set.isFolder ? 0 : set.dataLength;
    node->validSize = set.isFolder ? set.dataLength : set.validDataLength;
    // The result goes into the child's own flags, so a deleted folder's state passes down level by
    // level as its subfolders are read.
    const bool present = set.inUse && folder->isPresent();
    node->flags =
        static_cast<uint8_t>((set.isFolder ? ITEM_FOLDER : 0) | (present ? ITEM_PRESENT : 0));
    return node;
}

}  // namespace

bool ReadExfatFolder(RecoveryContext& ctx, ItemNode* folder) {
    const VolumeInfo& v = ctx.volume;
    // KEY_LOST is a marker in the field that otherwise holds a first cluster, so it must not be
    // used to look up clusters.
    if (folder->key == KEY_LOST || v.bytesPerCluster == 0) return false;
    const std::vector<ClusterRun> runs = FolderRuns(ctx, folder);
    if (runs.empty()) return false;
    // Parsing works on one joined buffer because an entry set may start in one cluster and end in
    // the next, even when the two lie apart on the disk.
    const std::vector<uint8_t> bytes = ReadRuns(ctx, runs);
    const ExfatBounds bounds{v.clusterCount, v.bytesPerCluster};
    for (size_t o = 0; o + kExfatEntryBytes <= bytes.size();) {
        const ParsedEntry entry = ParseEntry(bytes, o, bounds);
        if (entry.kind == EntryKind::EndOfFolder) break;
        // Must come before the continue below, or a skipped entry would be parsed forever. An item
        // of three entries moves on by 96 bytes; a damaged set moves on by 32, so a sound set
        // right behind it is still found.
        o += entry.entries * kExfatEntryBytes;
        if (entry.kind != EntryKind::Item) continue;
        // A folder must have clusters of its own, apart from its parent's.
        if (entry.set.isFolder &&
            (entry.set.firstCluster == 0 || entry.set.firstCluster == folder->key))
            continue;
        // Reached only by files and by folders that start at another cluster than this one; a
        // folder naming its parent's cluster would list the same entries again below itself.
        PrependChild(folder, NodeFromSet(ctx, entry.set, folder));
    }
    return true;
}

void WalkExfatFolders(RecoveryContext& ctx) {
    ctx.filesVisited = 0;
    ctx.filesFound = 0;
    WalkFolderTree(ctx, ctx.rootItem,
                   [&](ItemNode* folder) { return ReadExfatFolder(ctx, folder); });
}

}  // namespace rekovo
