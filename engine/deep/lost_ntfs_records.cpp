#include "engine/deep/lost_ntfs_records.h"

#include <vector>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/deep/unclaimed_read.h"
#include "engine/item_tree.h"
#include "engine/item_walk.h"
#include "engine/le_reader.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_scan.h"
#include "engine/ntfs/run_list.h"
#include "engine/unreachable_folders.h"

namespace rekovo {
namespace {

constexpr uint32_t kNtfsRootKey = 5;

// A folder met first as a file's parent is a placeholder: the folder's own
// record fills it in.
void PlaceLostFolder(RecoveryContext& ctx, ItemNode* node) {
    ItemNode* folder = FindOrInsertFolder(ctx, node);
    if (folder != node) {
        folder->name = node->name;
        folder->creationDate = node->creationDate;
        folder->lastDate = node->lastDate;
        folder->parentKey = node->parentKey;
        ctx.itemTree.freeNode(node);
    }
    if (folder->parentKey != KEY_UNKNOWN) AttachToParent(ctx, folder);
}

// The clusters of the file's unnamed data, as its runs give them.
void ClaimDataRuns(const std::vector<uint8_t>& record, ClusterSet& runs) {
    AttributeWalk walk(record.data(), record.size());
    while (const Attribute* a = walk.next()) {
        if (!a->isUnnamedData() || !a->nonResident) continue;
        RunList list;
        DecodeRunList(AttributeBytes(record, *a), a->runListOffset, list);
        for (const DataRun& run : list)
            for (uint64_t c = run.lcn; run.lcn != 0 && c < run.lcn + run.length && c < runs.size();
                 ++c)
                runs.set(c);
        return;
    }
}

// One piece of a cluster that may be a record; `lba` is where it starts.
void TakeRecord(RecoveryContext& ctx, std::span<const uint8_t> bytes, uint64_t lba,
                std::vector<uint8_t>& record, ClusterSet& runs) {
    const LeReader r(bytes);
    if (!r.equals(0, "FILE") || r.u64(kRecordBaseReference) != 0 ||
        r.u16(kRecordUsaOffset) != kUsaOffsetNew)
        return;
    record.assign(bytes.begin(), bytes.end());
    if (!ValidateFileRecord(record)) return;
    ItemNode* node = ctx.itemTree.newNode();
    if (!ParseFileRecord(ctx, record.data(), record.size(), *node) || !node->hasName()) {
        ctx.itemTree.freeNode(node);
        return;
    }
    const LeReader header(record);
    node->key = header.u32(kRecordOwnNumber);
    // Not the volume's own items: whatever the record says, they are gone.
    node->flags &= static_cast<uint8_t>(~ITEM_PRESENT);
    if (node->parentKey == kNtfsRootKey || node->parentKey == node->key)
        node->parentKey = KEY_UNKNOWN;
    if (node->key == KEY_LOST || node->key < kNtfsRootKey + 1) {
        ctx.itemTree.freeNode(node);
        return;
    }
    if (header.u16(kRecordFlags) & RECORD_DIRECTORY) return PlaceLostFolder(ctx, node);
    if (node->size == 0) {
        ctx.itemTree.freeNode(node);
        return;
    }
    node->recordLba = lba;
    ClaimDataRuns(record, runs);
    if (node->parentKey == KEY_UNKNOWN)
        PrependChild(LostFolder(ctx), node);
    else
        AttachToParent(ctx, node);
}

}  // namespace

void FindLostNtfsRecords(RecoveryContext& ctx, const ClusterSpace& space, ClusterSet& claimed,
                         DeepProgress& progress) {
    const size_t recordBytes = ctx.volume.mftRecordBytes;
    const uint32_t clusterBytes = space.bytesPerCluster();
    // Records are looked for where they fit whole in a cluster.
    if (recordBytes == 0 || recordBytes > clusterBytes || clusterBytes % recordBytes != 0) return;
    FreeItemIndex(ctx);
    std::vector<uint8_t> record;
    // Kept apart while the search still reads the unclaimed clusters.
    ClusterSet runs(claimed.size());
    try {
        ForEachUnclaimedCluster(
            ctx, space, claimed, progress, [&](uint64_t cluster, std::span<const uint8_t> bytes) {
                for (size_t at = 0; at + recordBytes <= bytes.size(); at += recordBytes)
                    TakeRecord(ctx, bytes.subspan(at, recordBytes),
                               space.lbaOf(cluster) + at / space.bytesPerSector, record, runs);
            });
    } catch (const AbortException&) {
        // The user has been told; what was found stays.
    }
    MoveOrphansToLost(ctx);
    MoveUnreachableFoldersToLost(ctx);
    FreeItemIndex(ctx);
    for (uint64_t c = 0; c < runs.size(); ++c)
        if (runs.inUse(c)) claimed.set(c);
}

}  // namespace rekovo
