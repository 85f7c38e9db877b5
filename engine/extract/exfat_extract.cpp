/*
 * Copies an exFAT file's clusters to the sink, one run after another, in pieces of up to 16
 * clusters. The list of runs is settled before the first write. From then on ctx.currentFileBytes,
 * which the writers advance, is the position in the file: the limits are applied from it and the
 * loop ends by it, so it has to be 0 on entry.
 */
#include "engine/extract/exfat_extract.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_content.h"
#include "engine/extract/content_writer.h"
#include "engine/extract/output_sink.h"
#include "engine/fat/fat_geometry.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

constexpr uint32_t kClustersPerTransfer = 16;

}  // namespace

ExtractResult ExtractExfatFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output) {
    const VolumeInfo& v = ctx.volume;
    if (node.size == 0 || v.bytesPerCluster == 0) return ExtractResult::Written;
    const ContentLimits limits{node.size, node.validSize};
    const std::vector<ClusterRun> runs =
        ExfatContentRuns(ctx, node.key, node.size, node.contiguous, !node.isPresent());
    std::vector<uint8_t> buffer(size_t{kClustersPerTransfer} * v.bytesPerCluster);
    for (const ClusterRun& run : runs) {
        for (uint32_t done = 0; done < run.count && ExtractionMayContinue(ctx);) {
            const uint32_t clusters = std::min(kClustersPerTransfer, run.count - done);
            const size_t bytes = size_t{clusters} * v.bytesPerCluster;
            // Past the valid data length the clusters are not read: zeros.
            const size_t wanted = InitializedPart(ctx, limits, bytes);
            if (wanted > 0) {
                ReadSectors(ctx, buffer.data(), bytes, FatClusterLba(v, run.first + done));
                // Only the first `wanted` bytes count as lost, as the rest becomes zeros anyway:
                // with 10000 valid bytes left in a piece of 65536, an unreadable sector at 20480
                // is not counted.
                ctx.currentFileUnreadableBytes += UnreadableBytesIn(ctx, 0, wanted);
            }
            WriteContent(ctx, output, limits, buffer.data(), bytes);
            done += clusters;
            if (ctx.currentFileBytes >= node.size) return ExtractResult::Written;
        }
    }
    return ExtractResult::Written;
}

}  // namespace rekovo
