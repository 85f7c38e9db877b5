#include "engine/condition/deleted_file_check.h"

#include <algorithm>
#include <vector>

#include "engine/condition/exfat_allocation.h"
#include "engine/condition/fat_allocation.h"
#include "engine/condition/ntfs_allocation.h"
#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_content.h"
#include "engine/fat/cluster_chain.h"
#include "engine/fat/fat_geometry.h"
#include "engine/item_walk.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/run_list.h"

namespace rekovo {
namespace {

bool IsNtfs(const VolumeInfo& v) {
    return v.kind == VolumeKind::None || v.kind == VolumeKind::Ntfs;
}

// Adds `count` clusters from `first` to the counts, in reading order. No
// file holds more clusters than the map has: a damaged run list stops there.
void CountRange(const ClusterSet& set, uint64_t first, uint64_t count, ClusterUse& use) {
    count = std::min(count, set.size() - std::min(set.size(), use.total));
    for (uint64_t c = first; c < first + count; ++c) {
        const bool inUse = set.inUse(c);
        if (use.total == 0) use.firstInUse = inUse;
        use.inUse += inUse;
        ++use.total;
    }
}

void Record(RecoveryContext& ctx, ItemNode& node, const ClusterUse& use) {
    node.setCondition(ConditionOf(use));
    ctx.clusterUse.add(&node, use);
}

// The clusters that follow the first one, as far as the volume goes.
void CountConsecutive(const RecoveryContext& ctx, uint32_t first, uint64_t needed,
                      ClusterUse& use) {
    const uint64_t end = uint64_t{UsableClusterCount(ctx)} + 2;
    CountRange(*ctx.allocation, first, first < end ? std::min(needed, end - first) : 0, use);
}

// A deleted FAT file's chain is gone once its first cluster is free, and
// then it is read from the clusters that follow: no FAT read is needed. A
// first cluster in use is followed along the FAT as the extraction does.
ClusterUse FatFileUse(RecoveryContext& ctx, const ItemNode& node, uint64_t needed) {
    ClusterUse use;
    const ClusterSet& set = *ctx.allocation;
    if (set.inUse(node.key)) {
        BuildClusterChain(ctx, node.key);
        std::vector<uint32_t> chain;
        chain.swap(ctx.clusterChain);
        if (ChainFitsSize(chain.size(), ctx.volume.bytesPerCluster, node.size)) {
            for (uint32_t c : chain) CountRange(set, c, 1, use);
            return use;
        }
    }
    CountConsecutive(ctx, node.key, needed, use);
    return use;
}

// exFAT: consecutive clusters need no read. A deleted file's FAT chain may
// outlive it (the bitmap, not the FAT, says what is free), so a file with a
// chain is followed along it where it fits, as ExfatContentRuns reads it.
ClusterUse ExfatFileUse(RecoveryContext& ctx, const ItemNode& node, uint64_t needed) {
    ClusterUse use;
    if (node.contiguous) {
        CountConsecutive(ctx, node.key, needed, use);
        return use;
    }
    // Not cut at the first cluster in use: the count is of every cluster
    // the file needs.
    for (const ClusterRun& run : ExfatContentRuns(ctx, node.key, node.size, false, false))
        CountRange(*ctx.allocation, run.first, run.count, use);
    return use;
}

void CheckFatFile(RecoveryContext& ctx, ItemNode& node) {
    const uint32_t clusterBytes = ctx.volume.bytesPerCluster;
    // Clusters 0 and 1 hold no content: a file said to start there is damage.
    if (!ctx.allocation || clusterBytes == 0 || (node.key < 2 && node.size > 0))
        return node.setCondition(FileCondition::Unknown);
    const uint64_t needed = (node.size + clusterBytes - 1) / clusterBytes;
    const ClusterUse use = ctx.volume.kind == VolumeKind::Exfat ? ExfatFileUse(ctx, node, needed)
                                                                : FatFileUse(ctx, node, needed);
    // Content that lies nowhere on the volume is not the file's.
    if (use.total == 0 && needed > 0) return node.setCondition(FileCondition::Unknown);
    Record(ctx, node, use);
}

// The clusters of one data attribute's runs up to the file's last cluster;
// runs with no clusters on disk are skipped but keep their place.
void CountRuns(const VolumeInfo& v, const ClusterSet& set, const RunList& runs, uint64_t& vcn,
               uint64_t lastVcn, ClusterUse& use) {
    for (const DataRun& run : runs) {
        if (vcn >= lastVcn) return;
        // As the extraction reads them: no further than the volume's end.
        const uint64_t length =
            run.lcn == 0 ? run.sparseLength : ClustersOnVolume(v, run.lcn, run.length);
        const uint64_t take = std::min(length, lastVcn - vcn);
        if (run.lcn != 0) CountRange(set, run.lcn, take, use);
        vcn += take;
    }
}

// What one record holds of a file's data.
enum class RecordData { Counted, AttributeList };

// Counts the unnamed data of one record (resident data adds no cluster), in
// the one walk over its attributes; an attribute list, which comes before
// the data, says the data lies in other records.
RecordData CountRecordData(const VolumeInfo& v, const ClusterSet& set, const uint8_t* record,
                           size_t size, uint64_t& vcn, uint64_t lastVcn, ClusterUse& use) {
    AttributeWalk walk(record, size);
    while (const Attribute* a = walk.next()) {
        if (a->type == ATTR_ATTRIBUTE_LIST) return RecordData::AttributeList;
        if (!a->isUnnamedData()) continue;
        if (a->nonResident) {
            RunList runs;
            DecodeRunList(AttributeBytes({record, size}, *a), a->runListOffset, runs);
            CountRuns(v, set, runs, vcn, lastVcn, use);
        }
        break;
    }
    return RecordData::Counted;
}

}  // namespace

void LoadVolumeAllocation(RecoveryContext& ctx) {
    ctx.clusterUse.clear();
    const VolumeInfo& v = ctx.volume;
    if (IsNtfs(v))
        ctx.allocation = LoadNtfsAllocation(ctx);
    else if (v.kind == VolumeKind::Exfat)
        ctx.allocation = LoadExfatAllocation(ctx);
    else
        ctx.allocation = LoadFatAllocation(ctx);
}

std::optional<ClusterUse> CountDeletedRecord(const RecoveryContext& ctx, const uint8_t* record,
                                             size_t size, uint64_t fileSize) {
    const uint32_t clusterBytes = ctx.volume.bytesPerCluster;
    if (!ctx.allocation || clusterBytes == 0) return std::nullopt;
    const uint64_t lastVcn = (fileSize + clusterBytes - 1) / clusterBytes;
    ClusterUse use;
    uint64_t vcn = 0;
    if (CountRecordData(ctx.volume, *ctx.allocation, record, size, vcn, lastVcn, use) ==
        RecordData::Counted)
        return use;
    return std::nullopt;
}

void RecordDeletedUse(RecoveryContext& ctx, ItemNode& node, const ClusterUse& use) {
    Record(ctx, node, use);
}

void CheckDeletedRecord(RecoveryContext& ctx, const uint8_t* record, size_t size, ItemNode& node) {
    const uint32_t clusterBytes = ctx.volume.bytesPerCluster;
    if (!ctx.allocation || clusterBytes == 0) return node.setCondition(FileCondition::Unknown);
    if (std::optional<ClusterUse> use = CountDeletedRecord(ctx, record, size, node.size))
        return Record(ctx, node, *use);
    // A file spread over several records (its list comes before any data,
    // so nothing is counted yet): its data extents, in list order.
    const uint64_t lastVcn = (node.size + clusterBytes - 1) / clusterBytes;
    ClusterUse use;
    uint64_t vcn = 0;
    std::vector<uint8_t> extent;
    for (const AttrListEntry& e : ReadAttributeList(ctx, record, size)) {
        if (!e.isUnnamedData()) continue;
        std::optional<uint64_t> lba = RecordSectorOf(ctx, e.recordNumber);
        if (!lba || !ReadFileRecord(ctx, *lba, extent))
            return node.setCondition(FileCondition::Unknown);
        CountRecordData(ctx.volume, *ctx.allocation, extent.data(), extent.size(), vcn, lastVcn,
                        use);
    }
    Record(ctx, node, use);
}

void CheckDeletedFiles(RecoveryContext& ctx) {
    if (!IsNtfs(ctx.volume)) {
        ForEachItem(ctx.rootItem, [&](ItemNode* node, size_t) {
            if (!node->isFolder() && !node->isPresent()) CheckFatFile(ctx, *node);
            return true;
        });
    }
    FinishConditionPass(ctx);
}

void FinishConditionPass(RecoveryContext& ctx) {
    ctx.allocation.reset();
    ctx.clusterUse.seal();
}

const ClusterUse* ClusterUseOf(const RecoveryContext& ctx, const ItemNode& node) {
    return ctx.clusterUse.find(&node);
}

}  // namespace rekovo
