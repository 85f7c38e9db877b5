#include "engine/ntfs/mft_run_list.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_stream.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/run_list.h"

namespace rekovo {
namespace {

void AddRecordCount(RecoveryContext& ctx, uint64_t clusters) {
    uint64_t total = ctx.mftRecordCount + RecordsInClusters(ctx.volume, clusters);
    ctx.mftRecordCount =
        static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

void DecodeAttributeRuns(const std::vector<uint8_t>& record, const Attribute& a, RunList& list) {
    DecodeRunList(AttributeBytes(record, a), a.runListOffset, list);
}

bool ReadMftRecordZero(RecoveryContext& ctx, std::vector<uint8_t>& record) {
    const VolumeInfo& v = ctx.volume;
    return ReadFileRecord(ctx, ClusterLba(v, v.mftLcn), record) ||
           ReadFileRecord(ctx, ClusterLba(v, v.mftMirrLcn), record);
}

// The data extents named by the $MFT's attribute list, read from the $MFT's
// first extent.
void LoadExtents(RecoveryContext& ctx, const std::vector<AttrListEntry>& entries) {
    const VolumeInfo& v = ctx.volume;
    std::vector<uint8_t> extent;
    for (const AttrListEntry& e : entries) {
        if (e.type > ATTR_DATA) break;
        if (e.type != ATTR_DATA) continue;
        uint64_t lba = ClusterLba(v, v.mftLcn) + uint64_t{e.recordNumber} * v.sectorsPerMftRecord;
        if (!ReadFileRecord(ctx, lba, extent)) continue;
        AttributeWalk walk(extent.data(), extent.size());
        while (auto a = walk.next()) {
            if (a->type != e.type || a->id != e.attributeId || !a->nonResident) continue;
            if (a->lastVcn >= a->startVcn) AddRecordCount(ctx, a->lastVcn - a->startVcn + 1);
            DecodeAttributeRuns(extent, *a, ctx.mftRunList);
            break;
        }
    }
}

void LoadFromRecordZero(RecoveryContext& ctx, const std::vector<uint8_t>& record) {
    AttributeWalk walk(record.data(), record.size());
    auto first = walk.next();
    auto second = first ? walk.next() : std::nullopt;
    if (!second) return;
    if (second->type == ATTR_ATTRIBUTE_LIST) {
        LoadExtents(ctx, ReadAttributeListOf(ctx, record.data(), record.size(), *second));
        return;
    }
    while (auto a = walk.next()) {
        if (a->type == 0 || a->type > ATTR_DATA) return;
        if (a->type != ATTR_DATA || !a->nonResident) continue;
        AddRecordCount(ctx, a->lastVcn + 1);
        DecodeAttributeRuns(record, *a, ctx.mftRunList);
        return;
    }
}

}  // namespace

bool LoadMftRunList(RecoveryContext& ctx) {
    ctx.mftRunList.clear();
    ctx.mftRecordCount = 0;
    if (!UsableNtfsGeometry(ctx.volume)) return false;
    try {
        std::vector<uint8_t> record;
        if (!ReadMftRecordZero(ctx, record)) return false;
        LoadFromRecordZero(ctx, record);
    } catch (const AbortException&) {
    }
    return !ctx.mftRunList.empty();
}

std::optional<uint64_t> RecordSectorOf(const RecoveryContext& ctx, uint32_t recordNumber) {
    if (ctx.volume.sectorsPerMftRecord == 0) return std::nullopt;
    return MftStreamLba(ctx, uint64_t{recordNumber} * ctx.volume.sectorsPerMftRecord);
}

}  // namespace rekovo
