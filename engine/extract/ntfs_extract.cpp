/*
 * Writes an NTFS item's stream, starting from its MFT record. ExtractNtfsFile reads the record
 * and, when it has an attribute list, goes through the records named there in list order.
 * WriteRecordData finds the stream's attribute in one record and writes it as resident bytes,
 * compressed runs or plain runs. Two values tie the records together: ctx.currentFileBytes, the
 * position where each record's data carries on, and `initialized`, set by the extent at VCN 0 and
 * passed by reference to the later ones.
 */
#include "engine/extract/ntfs_extract.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/extract/compressed_runs.h"
#include "engine/extract/content_writer.h"
#include "engine/extract/output_sink.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/data_streams.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

constexpr uint64_t kTransferClusters = 16;

// Writes up to `clusters` clusters of one run (zeros when `lcn` is 0, a
// hole where the sink leaves holes) while the file wants bytes and
// extraction may go on. Clusters wholly past the initialised size are not
// read.
void WriteRunPieces(RecoveryContext& ctx, const ContentLimits& limits, OutputSink& sink,
                    uint64_t lcn, uint64_t clusters, std::vector<uint8_t>& buffer) {
    const VolumeInfo& v = ctx.volume;
    while (clusters > 0 && ExtractionMayContinue(ctx) && ctx.currentFileBytes < limits.size) {
        uint64_t take = std::min(clusters, kTransferClusters);
        size_t piece = static_cast<size_t>(take * v.bytesPerCluster);
        if (lcn == 0) {
            WriteZeros(ctx, sink, limits, piece);
        } else {
            // Measured before the write moves the position. When it is 0 the buffer still holds
            // older bytes, and WriteContent puts zeros in their place.
            if (size_t initialized = InitializedPart(ctx, limits, piece); initialized > 0) {
                ReadSectors(ctx, buffer.data(), piece, ClusterLba(v, lcn));
                ctx.currentFileUnreadableBytes += UnreadableBytesIn(ctx, 0, initialized);
            }
            WriteContent(ctx, sink, limits, buffer.data(), piece);
        }
        clusters -= take;
        // A run without clusters keeps its 0: if it advanced, the next pass would read from
        // cluster 16 instead of giving zeros.
        if (lcn != 0) lcn += take;
    }
}

}  // namespace

ExtractResult WritePlainRuns(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                             const RunList& runs, uint64_t initialized) {
    const VolumeInfo& v = ctx.volume;
    if (!UsableNtfsGeometry(v)) return ResultOfRun(ctx.keepRunning);
    const ContentLimits limits{node.size, std::min(initialized, node.size)};
    std::vector<uint8_t> buffer(kTransferClusters * v.bytesPerCluster, 0);
    for (const DataRun& run : runs) {
        // A run without clusters has its length in `sparseLength`, not in `length`.
        if (run.lcn == 0)
            WriteRunPieces(ctx, limits, sink, 0, run.sparseLength, buffer);
        else
            WriteRunPieces(ctx, limits, sink, run.lcn, ClustersOnVolume(v, run.lcn, run.length),
                           buffer);
    }
    return ResultOfRun(ctx.keepRunning);
}

// Writes the first attribute in the record that belongs to the item's stream, then returns. A
// record without one writes nothing and still gives Written.
ExtractResult WriteRecordData(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                              const uint8_t* record, size_t size, uint64_t& initialized) {
    const std::u16string_view stream = node.streamName();
    AttributeWalk walk(record, size);
    while (ExtractionMayContinue(ctx)) {
        const Attribute* a = walk.next();
        if (!a) break;
        if (!IsDataOfStream(record, size, *a, stream)) continue;
        if (!a->nonResident) {
            // Capped at the size like every other write: a damaged list may
            // name resident data more than once.
            LeReader value = ResidentValue(record, size, *a);
            // Copied because the record is const and WriteContent takes a buffer it may change.
            // Both limits below are the file's size, so no resident byte is turned into a zero for
            // lying past an initialised size.
            std::vector<uint8_t> bytes(value.data(), value.data() + value.size());
            WriteContent(ctx, sink, {node.size, node.size}, bytes.data(), bytes.size());
            return ExtractResult::Written;
        }
        // Only the extent that starts the stream holds its sizes.
        if (a->startVcn == 0) initialized = a->initializedSize;
        RunList runs;
        DecodeRunList(AttributeBytes({record, size}, *a), a->runListOffset, runs);
        if (a->isCompressed())
            return WriteCompressedRuns(ctx, node, sink, runs, a->compressionExponent, initialized);
        return WritePlainRuns(ctx, node, sink, runs, initialized);
    }
    return ExtractResult::Written;
}

ExtractResult ExtractNtfsFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink) {
    if (node.isOverwritten()) return ExtractResult::RecordReused;
    std::vector<uint8_t> record;
    if (!ReadFileRecord(ctx, node.recordLba, record)) return ExtractResult::RecordUnusable;
    // Stands until an extent at VCN 0 gives the stream's own value; without one the whole file
    // counts as initialised.
    uint64_t initialized = node.size;
    if (!HasAttributeList(record.data(), record.size()))
        return WriteRecordData(ctx, node, sink, record.data(), record.size(), initialized);
    ExtractResult result = ExtractResult::Written;
    std::vector<uint8_t> extent;
    // Record numbers already written from. Only entries of the item's stream go in, so a record
    // listed earlier for another attribute can still be used when the stream's own entry comes.
    std::set<uint32_t> written;
    const std::u16string_view stream = node.streamName();
    for (const AttrListEntry& e : ReadAttributeList(ctx, record.data(), record.size())) {
        if (!ExtractionMayContinue(ctx)) break;
        // Only the item's own stream; a record is written from once, however
        // often a damaged list names it.
        if (!IsEntryOfStream(e, stream) || !written.insert(e.recordNumber).second) continue;
        std::optional<uint64_t> lba = RecordSectorOf(ctx, e.recordNumber);
        if (!lba) continue;
        // An extension record that fails its check ends the file here; what earlier records gave
        // stays in the sink.
        if (!ReadFileRecord(ctx, *lba, extent)) return ExtractResult::RecordUnusable;
        result = WriteRecordData(ctx, node, sink, extent.data(), extent.size(), initialized);
    }
    return result;
}

}  // namespace rekovo
