#include "engine/extract/ntfs_extract.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "disk/sector_reader.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/output_sink.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/extract/compressed_runs.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/ntfs_geometry.h"

namespace rekovo {
namespace {

constexpr uint64_t kTransferClusters = 16;

int KeepRunning(const RecoveryContext& ctx) { return static_cast<int>(ctx.keepRunning.load()); }

// Writes up to `clusters` clusters of one run (zeros when `lcn` is 0) while
// the file wants bytes and extraction may go on.
void WriteRunPieces(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink, uint64_t lcn,
                    uint64_t clusters, std::vector<uint8_t>& buffer) {
    const VolumeInfo& v = ctx.volume;
    while (clusters > 0 && ExtractionMayContinue(ctx) && ctx.currentFileBytes < node.size) {
        uint64_t take = std::min(clusters, kTransferClusters);
        uint64_t piece = take * v.bytesPerCluster;
        if (lcn != 0)
            ReadSectors(ctx, buffer.data(), piece, ClusterLba(v, lcn));
        else
            std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(piece), 0);
        piece = std::min(piece, node.size - ctx.currentFileBytes);
        if (lcn != 0) ctx.currentFileUnreadableBytes += UnreadableBytesIn(ctx, 0, piece);
        WriteOutput(ctx, sink, buffer.data(), piece);
        clusters -= take;
        if (lcn != 0) lcn += take;
    }
}

}  // namespace

int WritePlainRuns(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                   const RunList& runs) {
    const VolumeInfo& v = ctx.volume;
    if (!UsableNtfsGeometry(v)) return KeepRunning(ctx);
    std::vector<uint8_t> buffer(kTransferClusters * v.bytesPerCluster, 0);
    for (const DataRun& run : runs) {
        if (run.lcn == 0)
            WriteRunPieces(ctx, node, sink, 0, run.sparseLength, buffer);
        else
            WriteRunPieces(ctx, node, sink, run.lcn, ClustersOnVolume(v, run.lcn, run.length),
                           buffer);
    }
    return KeepRunning(ctx);
}

int WriteRecordData(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                    const uint8_t* record, size_t size) {
    AttributeWalk walk(record, size);
    while (ExtractionMayContinue(ctx)) {
        std::optional<Attribute> a = walk.next();
        if (!a) break;
        if (!a->isUnnamedData()) continue;
        if (!a->nonResident) {
            LeReader value = ResidentValue(record, size, *a);
            WriteOutput(ctx, sink, value.data(), value.size());
            return 1;
        }
        RunList runs;
        DecodeRunList(record + a->offset, a->length, a->runListOffset, runs);
        if (a->flags == ATTR_FLAG_COMPRESSED)
            return WriteCompressedRuns(ctx, node, sink, runs, a->compressionExponent);
        return WritePlainRuns(ctx, node, sink, runs);
    }
    return 1;
}

int ExtractNtfsFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink) {
    std::vector<uint8_t> record;
    if (!ReadFileRecord(ctx, node.recordLba, record)) return 0;
    if (!HasAttributeList(record.data(), record.size()))
        return WriteRecordData(ctx, node, sink, record.data(), record.size());
    int result = 1;
    std::vector<uint8_t> extent;
    for (const AttrListEntry& e : ReadAttributeList(ctx, record.data(), record.size())) {
        if (!ExtractionMayContinue(ctx)) break;
        // Named streams are not the file's content.
        if (!e.isUnnamedData()) continue;
        std::optional<uint64_t> lba = RecordSectorOf(ctx, e.recordNumber);
        if (!lba) continue;
        if (!ReadFileRecord(ctx, *lba, extent)) return 0;
        result = WriteRecordData(ctx, node, sink, extent.data(), extent.size());
    }
    return result;
}

}  // namespace rekovo
