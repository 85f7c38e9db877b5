#include "engine/extract/compressed_runs.h"

#include <algorithm>
#include <vector>

#include "disk/sector_reader.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/output_sink.h"
#include "engine/ntfs/lznt1.h"
#include "engine/ntfs/ntfs_geometry.h"

namespace rekovo {
namespace {

struct Unit {
    std::vector<uint8_t> input;   // the clusters collected for the unit
    std::vector<uint8_t> output;  // the unit decompressed
    size_t filled = 0;
    uint64_t unreadable = 0;  // collected bytes the source could not give
};

// Writes a unit's bytes, never past the file's size; unreadable input makes
// its bytes unreadable too.
void WriteUnit(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink, Unit& unit,
               const uint8_t* data, size_t count) {
    count = static_cast<size_t>(std::min<uint64_t>(count, node.size - ctx.currentFileBytes));
    ctx.currentFileUnreadableBytes += std::min<uint64_t>(unit.unreadable, count);
    unit.unreadable = 0;
    WriteOutput(ctx, sink, data, count);
}

// A run without clusters ends a unit that shrank: expand what was collected.
void WriteShrunkUnit(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink, Unit& unit) {
    const size_t u = unit.input.size();
    size_t n = unit.filled;
    if (IsLznt1Stream(unit.input.data(), unit.filled))
        n = Lznt1Decompress(unit.input.data(), unit.filled, unit.output.data(), u);
    size_t count = ctx.currentFileBytes + n >= node.size ? n : u;
    WriteUnit(ctx, node, sink, unit, unit.output.data(), count);
    std::fill(unit.input.begin(), unit.input.end(), 0);
    std::fill(unit.output.begin(), unit.output.end(), 0);
    unit.filled = 0;
}

void CollectRun(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink, const DataRun& run,
                Unit& unit) {
    const VolumeInfo& v = ctx.volume;
    const size_t u = unit.input.size();
    uint64_t lcn = run.lcn;
    uint64_t left = ClustersOnVolume(v, run.lcn, run.length);
    while (left > 0 && ExtractionMayContinue(ctx) && ctx.currentFileBytes < node.size) {
        uint64_t take = std::min<uint64_t>((u - unit.filled) / v.bytesPerCluster, left);
        size_t bytes = static_cast<size_t>(take) * v.bytesPerCluster;
        ReadSectors(ctx, unit.input.data() + unit.filled, bytes, ClusterLba(v, lcn));
        unit.unreadable += UnreadableBytesIn(ctx, 0, bytes);
        left -= take;
        lcn += take;
        unit.filled += bytes;
        if (unit.filled == u) {
            // Stored whole: the unit did not shrink.
            WriteUnit(ctx, node, sink, unit, unit.input.data(), u);
            unit.filled = 0;
        }
    }
}

}  // namespace

int WriteCompressedRuns(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                        const RunList& runs, uint16_t exponent) {
    const VolumeInfo& v = ctx.volume;
    if (!UsableNtfsGeometry(v) || exponent > 16) return static_cast<int>(ctx.keepRunning.load());
    uint64_t unitBytes = uint64_t{v.bytesPerCluster} << exponent;
    if (unitBytes > kMaxCompressionUnitBytes) return static_cast<int>(ctx.keepRunning.load());
    Unit unit{std::vector<uint8_t>(unitBytes, 0), std::vector<uint8_t>(unitBytes, 0), 0};
    for (const DataRun& run : runs) {
        if (run.lcn != 0) {
            CollectRun(ctx, node, sink, run, unit);
            continue;
        }
        if (ctx.currentFileBytes >= node.size) break;
        WriteShrunkUnit(ctx, node, sink, unit);
    }
    return static_cast<int>(ctx.keepRunning.load());
}

}  // namespace rekovo
