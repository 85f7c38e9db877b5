/*
 * Turns runs of unclaimed clusters into one call per cluster: ForEachUnclaimedRun picks a run, a
 * single read fills the buffer with it, and the visitor gets a span for each cluster. The spans
 * point into that one buffer, which the next read overwrites, so a visitor must copy what it wants
 * to keep.
 */
#include "engine/deep/unclaimed_read.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/deep/unclaimed_runs.h"
#include "engine/sector_reader.h"

namespace rekovo {

void ForEachUnclaimedCluster(
    RecoveryContext& ctx, const ClusterSpace& space, const ClusterSet& claimed,
    DeepProgress& progress,
    const std::function<void(uint64_t cluster, std::span<const uint8_t> bytes)>& visit) {
    constexpr uint64_t kReadBytes = 1 << 20;
    const uint32_t clusterBytes = space.bytesPerCluster();
    // Clusters of 4096 bytes go 256 to a read; one larger than 1 MiB still gets a read of its own.
    const uint64_t perRead = std::max<uint64_t>(1, kReadBytes / clusterBytes);
    std::vector<uint8_t> buffer(perRead * clusterBytes);
    ForEachUnclaimedRun(space, claimed, perRead, [&](UnclaimedRun run) {
        if (!ctx.running()) return false;
        ReadSectors(ctx, buffer.data(), static_cast<size_t>(run.count) * clusterBytes,
                    space.lbaOf(run.first));
        for (uint64_t i = 0; i < run.count; ++i)
            visit(run.first + i,
                  std::span<const uint8_t>(buffer.data() + i * clusterBytes, clusterBytes));
        progress.clustersRead(run.count);
        return true;
    });
}

}  // namespace rekovo
