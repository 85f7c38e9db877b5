#include "engine/extract/compressed_runs.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/extract/output_sink.h"
#include "engine/ntfs/lznt1.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

struct Unit {
    std::vector<uint8_t> input;   // the clusters collected for the unit
    std::vector<uint8_t> output;  // the unit decompressed
    size_t filled = 0;
    uint64_t clusters = 0;    // clusters per unit
    uint64_t unreadable = 0;  // collected bytes the source could not give
};

// A unit about to be written: its unreadable input makes as many of the
// bytes it gives the file unreadable.
void CountUnreadable(RecoveryContext& ctx, const ContentLimits& limits, Unit& unit) {
    ctx.currentFileUnreadableBytes +=
        std::min<uint64_t>(unit.unreadable, InitializedPart(ctx, limits, unit.input.size()));
    unit.unreadable = 0;
}

bool WantsMore(const RecoveryContext& ctx, const ContentLimits& limits) {
    return ExtractionMayContinue(ctx) && ctx.currentFileBytes < limits.size;
}

// A unit whose clusters end before the unit does shrank: expand what was
// collected. With nothing collected it is a unit of zeros. A unit that does
// not expand is written as zeros.
void WriteShrunkUnit(RecoveryContext& ctx, OutputSink& sink, const ContentLimits& limits,
                     Unit& unit) {
    const size_t u = unit.input.size();
    if (unit.filled == 0) {
        WriteZeros(ctx, sink, limits, u);
        return;
    }
    const std::span<const uint8_t> stream = std::span(unit.input).first(unit.filled);
    if (IsLznt1Stream(stream)) Lznt1Decompress(stream, std::span(unit.output).first(u));
    CountUnreadable(ctx, limits, unit);
    WriteContent(ctx, sink, limits, unit.output.data(), u);
    std::fill(unit.input.begin(), unit.input.end(), 0);
    std::fill(unit.output.begin(), unit.output.end(), 0);
    unit.filled = 0;
}

// A run without clusters on disk: first the end of a unit that shrank, then
// as many units of zeros as it covers.
void PassRunWithoutClusters(RecoveryContext& ctx, OutputSink& sink, const ContentLimits& limits,
                            const DataRun& run, Unit& unit, uint32_t clusterBytes) {
    uint64_t left = run.sparseLength;
    if (unit.filled > 0) {
        uint64_t rest = (unit.input.size() - unit.filled) / clusterBytes;
        WriteShrunkUnit(ctx, sink, limits, unit);
        left -= std::min(left, rest);
    }
    for (; left >= unit.clusters && WantsMore(ctx, limits); left -= unit.clusters)
        WriteShrunkUnit(ctx, sink, limits, unit);
    // A run that ends inside a unit: its clusters are that unit's first,
    // and read as zeros.
    if (left > 0 && left < unit.clusters) unit.filled = static_cast<size_t>(left) * clusterBytes;
}

void CollectRun(RecoveryContext& ctx, OutputSink& sink, const ContentLimits& limits,
                const DataRun& run, Unit& unit) {
    const VolumeInfo& v = ctx.volume;
    const size_t u = unit.input.size();
    uint64_t lcn = run.lcn;
    uint64_t left = ClustersOnVolume(v, run.lcn, run.length);
    while (left > 0 && WantsMore(ctx, limits)) {
        uint64_t take = std::min<uint64_t>((u - unit.filled) / v.bytesPerCluster, left);
        size_t bytes = static_cast<size_t>(take) * v.bytesPerCluster;
        ReadSectors(ctx, unit.input.data() + unit.filled, bytes, ClusterLba(v, lcn));
        unit.unreadable += UnreadableBytesIn(ctx, 0, bytes);
        left -= take;
        lcn += take;
        unit.filled += bytes;
        if (unit.filled == u) {
            // Stored whole: the unit did not shrink.
            CountUnreadable(ctx, limits, unit);
            WriteContent(ctx, sink, limits, unit.input.data(), u);
            std::fill(unit.input.begin(), unit.input.end(), 0);
            unit.filled = 0;
        }
    }
}

}  // namespace

ExtractResult WriteCompressedRuns(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                                  const RunList& runs, uint16_t exponent, uint64_t initialized) {
    const VolumeInfo& v = ctx.volume;
    if (!UsableNtfsGeometry(v) || exponent > 16) return ResultOfRun(ctx.keepRunning);
    uint64_t unitBytes = uint64_t{v.bytesPerCluster} << exponent;
    if (unitBytes > kMaxCompressionUnitBytes) return ResultOfRun(ctx.keepRunning);
    const ContentLimits limits{node.size, std::min(initialized, node.size)};
    Unit unit{std::vector<uint8_t>(unitBytes, 0), std::vector<uint8_t>(unitBytes, 0), 0,
              uint64_t{1} << exponent, 0};
    for (const DataRun& run : runs) {
        if (!WantsMore(ctx, limits)) break;
        if (run.lcn != 0)
            CollectRun(ctx, sink, limits, run, unit);
        else
            PassRunWithoutClusters(ctx, sink, limits, run, unit, v.bytesPerCluster);
    }
    return ResultOfRun(ctx.keepRunning);
}

}  // namespace rekovo
