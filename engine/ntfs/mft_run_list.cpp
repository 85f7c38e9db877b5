#include "engine/ntfs/mft_run_list.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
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

// The sum is taken in 64 bits and held at the 32-bit maximum, so a total just past 4294967295
// stays there instead of wrapping round to a small count.
void AddRecordCount(RecoveryContext& ctx, uint64_t clusters) {
    uint64_t total = ctx.mftRecordCount + RecordsInClusters(ctx.volume, clusters);
    ctx.mftRecordCount =
        static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

void DecodeAttributeRuns(const std::vector<uint8_t>& record, const Attribute& a, RunList& list) {
    DecodeRunList(AttributeBytes(record, a), a.runListOffset, list);
}

// The mirror is read only when the copy at mftLcn is refused.
bool ReadMftRecordZero(RecoveryContext& ctx, std::vector<uint8_t>& record) {
    const VolumeInfo& v = ctx.volume;
    return ReadFileRecord(ctx, ClusterLba(v, v.mftLcn), record) ||
           ReadFileRecord(ctx, ClusterLba(v, v.mftMirrLcn), record);
}

// The data extents named by the $MFT's attribute list, read from the $MFT's
// first extent, each record once: a damaged list may name one record many
// times. Returns the stream's declared size (from the extent at VCN 0; 0
// when none tells).
uint64_t LoadExtents(RecoveryContext& ctx, const std::vector<AttrListEntry>& entries) {
    const VolumeInfo& v = ctx.volume;
    std::vector<uint8_t> extent;
    std::set<uint32_t> read;
    uint64_t declaredBytes = 0;
    for (const AttrListEntry& e : entries) {
        // Counts on the list being sorted by type: nothing behind the data entries is looked at.
        if (e.type > ATTR_DATA) break;
        // A record number enters `read` only through a data entry, so an earlier entry of another
        // type for the same record does not block it.
        if (e.type != ATTR_DATA || !read.insert(e.recordNumber).second) continue;
        // Counted straight from the table's first cluster, since the run list that RecordSectorOf
        // needs is still being built. With 2 sectors per record, record 15 lies 30 sectors in.
        uint64_t lba = ClusterLba(v, v.mftLcn) + uint64_t{e.recordNumber} * v.sectorsPerMftRecord;
        if (!ReadFileRecord(ctx, lba, extent)) continue;
        AttributeWalk walk(extent.data(), extent.size());
        while (auto a = walk.next()) {
            if (a->type != e.type || a->id != e.attributeId || !a->nonResident) continue;
            // The test keeps the unsigned difference from wrapping on a damaged extent. VCNs 100
            // to 149 add 50 clusters.
            if (a->lastVcn >= a->startVcn) AddRecordCount(ctx, a->lastVcn - a->startVcn + 1);
            if (a->startVcn == 0) declaredBytes = a->dataSize;
            DecodeAttributeRuns(extent, *a, ctx.mftRunList);
            break;
        }
    }
    return declaredBytes;
}

// Returns the stream's declared size, 0 when no data attribute tells it.
uint64_t LoadFromRecordZero(RecoveryContext& ctx, const std::vector<uint8_t>& record) {
    AttributeWalk walk(record.data(), record.size());
    // The walk gives its own attribute each time: only the second is kept.
    const bool hasFirst = walk.next() != nullptr;
    const Attribute* second = hasFirst ? walk.next() : nullptr;
    if (!second) return 0;
    if (second->type == ATTR_ATTRIBUTE_LIST)
        return LoadExtents(ctx, ReadAttributeListOf(ctx, record.data(), record.size(), *second));
    while (auto a = walk.next()) {
        if (a->type == 0 || a->type > ATTR_DATA) return 0;
        if (a->type != ATTR_DATA || !a->nonResident) continue;
        AddRecordCount(ctx, a->lastVcn + 1);
        DecodeAttributeRuns(record, *a, ctx.mftRunList);
        return a->dataSize;
    }
    return 0;
}

// Clusters already in the stream, by first cluster: a run that meets one of
// them goes back over the table.
class CoveredClusters {
public:
    bool overlaps(uint64_t first, uint64_t count) const {
        auto after = ranges_.upper_bound(first);
        if (after != ranges_.end() && after->first - first < count) return true;
        if (after == ranges_.begin()) return false;
        auto before = std::prev(after);
        return first - before->first < before->second;
    }
    void add(uint64_t first, uint64_t count) { ranges_[first] = count; }

private:
    std::map<uint64_t, uint64_t> ranges_;
};

// Rounds up without adding to `bytes` first, which could overflow: 10000 bytes in clusters of 4096
// give 2 + 1 = 3.
uint64_t ClustersOf(const VolumeInfo& v, uint64_t bytes) {
    return bytes / v.bytesPerCluster + (bytes % v.bytesPerCluster != 0);
}

}  // namespace

void BoundMftRunList(const VolumeInfo& v, uint64_t declaredBytes, RunList& runs) {
    if (v.bytesPerCluster == 0) return;
    // `room` is the number of clusters the table may still take, the smaller of the declared size
    // and the volume. With room for 100, runs of 60 and 80 become 60 and 40, and a third ends the
    // list.
    uint64_t room = std::numeric_limits<uint64_t>::max();
    if (declaredBytes != 0) room = ClustersOf(v, declaredBytes);
    if (v.totalSectors != 0 && v.sectorsPerCluster != 0)
        room = std::min(room, v.totalSectors / v.sectorsPerCluster);
    CoveredClusters covered;
    for (size_t i = 0; i < runs.size(); ++i) {
        DataRun& run = runs[i];
        if (run.lcn == 0) continue;
        uint64_t clusters = ClustersOnVolume(v, run.lcn, run.length);
        // The whole tail goes, not just this run: record numbers are counted through the runs, so
        // a gap would shift every record behind it.
        if (room == 0 || covered.overlaps(run.lcn, clusters)) {
            runs.resize(i);
            return;
        }
        run.length = std::min(clusters, room);
        room -= run.length;
        covered.add(run.lcn, run.length);
    }
}

bool LoadMftRunList(RecoveryContext& ctx) {
    ctx.mftRunList.clear();
    ctx.mftRecordCount = 0;
    if (!UsableNtfsGeometry(ctx.volume)) return false;
    // Stays 0 when a read aborts inside LoadFromRecordZero; the runs decoded by then are kept and
    // bounded by the volume alone.
    uint64_t declaredBytes = 0;
    try {
        std::vector<uint8_t> record;
        if (!ReadMftRecordZero(ctx, record)) return false;
        declaredBytes = LoadFromRecordZero(ctx, record);
    } catch (const AbortException&) {
    }
    BoundMftRunList(ctx.volume, declaredBytes, ctx.mftRunList);
    // Measured after the cut, as the loaders counted clusters that BoundMftRunList may have
    // dropped.
    const uint64_t records = MftStreamSectors(ctx) / ctx.volume.sectorsPerMftRecord;
    ctx.mftRecordCount = static_cast<uint32_t>(std::min<uint64_t>(ctx.mftRecordCount, records));
    return !ctx.mftRunList.empty();
}

std::optional<uint64_t> RecordSectorOf(const RecoveryContext& ctx, uint32_t recordNumber) {
    // With 0 sectors per record, every number would land on stream sector 0.
    if (ctx.volume.sectorsPerMftRecord == 0) return std::nullopt;
    return MftStreamLba(ctx, uint64_t{recordNumber} * ctx.volume.sectorsPerMftRecord);
}

}  // namespace rekovo
