/*
 * Builds the map of used clusters from the volume's own bitmap. LoadNtfsAllocation reads one MFT
 * record, takes its first unnamed data attribute and copies the bits either from the record itself
 * or, through ReadRuns, from the runs on disk. ClustersOnDevice fixes the map's size beforehand.
 * Clusters the bitmap does not describe are marked in use, while a failed read gives no map at
 * all.
 */
#include "engine/condition/ntfs_allocation.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/run_list.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

constexpr uint32_t kBitmapRecord = 6;

// The non-resident bitmap's runs, read a run piece at a time.
bool ReadRuns(RecoveryContext& ctx, const RunList& runs, uint64_t bitmapBytes, ClusterSet& set) {
    const VolumeInfo& v = ctx.volume;
    // Pieces of up to 1 MiB, which is 256 clusters of 4096 bytes; at least one cluster, in case a
    // single one is larger than that.
    const uint64_t pieceClusters = std::max<uint64_t>(1, (1u << 20) / v.bytesPerCluster);
    std::vector<uint8_t> piece(static_cast<size_t>(pieceClusters * v.bytesPerCluster));
    uint64_t done = 0;  // bitmap bytes taken
    for (const DataRun& run : runs) {
        const uint64_t length =
            run.lcn == 0 ? run.sparseLength : ClustersOnVolume(v, run.lcn, run.length);
        for (uint64_t c = 0; c < length && done < bitmapBytes;) {
            const uint64_t take = std::min(pieceClusters, length - c);
            const auto bytes = static_cast<size_t>(take * v.bytesPerCluster);
            // A sparse run has no clusters to read: its bytes are zeros, so the clusters they
            // stand for count as free.
            if (run.lcn == 0) {
                std::fill(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
            } else if (ReadSectors(ctx, piece.data(), bytes, ClusterLba(v, run.lcn + c)) == 0 ||
                       !ctx.lastReadGaps.empty()) {
                return false;
            }
            // The last cluster read may extend past the bitmap's end; only the bytes still wanted
            // are copied, so done never passes bitmapBytes.
            const auto useful = static_cast<size_t>(std::min<uint64_t>(bytes, bitmapBytes - done));
            set.setBytes(done, piece.data(), useful);
            done += useful;
            c += take;
        }
    }
    // Runs that end early leave bits unset, which would pass for free clusters, so the map is
    // refused.
    return done >= bitmapBytes;
}

// The volume's clusters, cut at the end of the device: a damaged sector
// count must not size the map, or the loops over it, far past the disk.
uint64_t ClustersOnDevice(const RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    const uint64_t clusters = v.totalSectors / v.sectorsPerCluster;
    const std::optional<uint64_t> sectors =
        DeviceSectorsFrom(ctx, v.partitionStartLba, v.bytesPerSector);
    return sectors ? std::min(clusters, *sectors / v.sectorsPerCluster) : clusters;
}

}  // namespace

std::optional<ClusterSet> LoadNtfsAllocation(RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    if (!UsableNtfsGeometry(v)) return std::nullopt;
    std::optional<uint64_t> lba = RecordSectorOf(ctx, kBitmapRecord);
    std::vector<uint8_t> record;
    if (!lba || !ReadFileRecord(ctx, *lba, record)) return std::nullopt;
    const uint64_t clusters = ClustersOnDevice(ctx);
    ClusterSet set(clusters);
    AttributeWalk walk(record.data(), record.size());
    while (const Attribute* a = walk.next()) {
        if (!a->isUnnamedData()) continue;
        // Bytes the bitmap needs for the volume's clusters; a shorter one
        // leaves the rest counted as in use.
        if (!a->nonResident) {
            LeReader value = ResidentValue(record.data(), record.size(), *a);
            set.setBytes(0, value.data(), std::min<size_t>(value.size(), (clusters + 7) / 8));
            for (uint64_t c = uint64_t{value.size()} * 8; c < clusters; ++c) set.set(c);
            return set;
        }
        RunList runs;
        DecodeRunList(AttributeBytes({record.data(), record.size()}, *a), a->runListOffset, runs);
        // For 100 clusters 13 bytes are needed; with only 8 initialized, clusters 64 to 99 are set
        // in use below.
        const uint64_t bytes = std::min<uint64_t>(a->initializedSize, (clusters + 7) / 8);
        if (!ReadRuns(ctx, runs, bytes, set)) return std::nullopt;
        for (uint64_t c = bytes * 8; c < clusters; ++c) set.set(c);
        return set;
    }
    // Reached when the walk meets no unnamed data in this record.
    return std::nullopt;
}

}  // namespace rekovo
