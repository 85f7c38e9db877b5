#include "engine/deep/carve_pass.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/carve/carver.h"
#include "engine/context/recovery_context.h"
#include "engine/deep/carved_items.h"
#include "engine/deep/unclaimed_runs.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

// The carver sees the cluster space as its volume: offset 0 is the first
// cluster, so every cluster start is a multiple of the cluster size.
std::vector<ByteRange> UnclaimedRanges(const ClusterSpace& space, const ClusterSet& claimed) {
    std::vector<ByteRange> ranges;
    const uint64_t clusterBytes = space.bytesPerCluster();
    ForEachUnclaimedRun(space, claimed, UINT64_MAX, [&](UnclaimedRun run) {
        ranges.push_back(
            {(run.first - space.firstNumber) * clusterBytes, run.count * clusterBytes});
        return true;
    });
    return ranges;
}

// Reads bytes of the cluster space through whole sectors. Unreadable sectors
// end what is handed back, as the carver wants; an error that ended the
// operation reads nothing more.
class SpaceReader {
public:
    SpaceReader(RecoveryContext& ctx, const ClusterSpace& space) : ctx_(ctx), space_(space) {}

    size_t read(uint64_t offset, uint8_t* out, size_t size) {
        if (failed_ || size == 0) return 0;
        const uint64_t sectorBytes = space_.bytesPerSector;
        const uint64_t end = std::min(offset + size, space_.count * space_.bytesPerCluster());
        if (offset >= end) return 0;
        const uint64_t firstSector = offset / sectorBytes;
        const uint64_t lastSector = (end + sectorBytes - 1) / sectorBytes;
        const size_t wanted = static_cast<size_t>(end - offset);
        // Whole sectors go straight into `out`; others through a buffer.
        const bool whole = offset % sectorBytes == 0 && wanted % sectorBytes == 0;
        uint8_t* target = out;
        if (!whole) {
            buffer_.resize(static_cast<size_t>((lastSector - firstSector) * sectorBytes));
            target = buffer_.data();
        }
        try {
            ReadSectors(ctx_, target, static_cast<size_t>((lastSector - firstSector) * sectorBytes),
                        space_.firstLba + firstSector);
        } catch (const AbortException&) {
            failed_ = true;
            return 0;
        }
        const size_t skip = static_cast<size_t>(offset - firstSector * sectorBytes);
        size_t got = wanted;
        for (const ReadGap& gap : ctx_.lastReadGaps)
            if (gap.offset + gap.length > skip)
                got = std::min(got, gap.offset > skip ? gap.offset - skip : 0);
        if (!whole) std::memcpy(out, buffer_.data() + skip, got);
        return got;
    }

    bool failed() const { return failed_; }

private:
    RecoveryContext& ctx_;
    const ClusterSpace& space_;
    std::vector<uint8_t> buffer_;
    bool failed_ = false;
};

}  // namespace

void CarveUnclaimedClusters(RecoveryContext& ctx, const ClusterSpace& space,
                            const ClusterSet& claimed, DeepProgress& progress) {
    const std::vector<ByteRange> ranges = UnclaimedRanges(space, claimed);
    SpaceReader reader(ctx, space);
    const uint64_t clusterBytes = space.bytesPerCluster();
    const uint64_t before = progress.done();
    CarveControl control;
    control.keepRunning = [&] { return !reader.failed() && ctx.running(); };
    control.progress = [&](uint64_t bytesDone, uint64_t, uint64_t) {
        progress.advanceTo(before + bytesDone / clusterBytes);
    };
    const std::vector<CarvedFile> found = CarveUnclaimed(
        [&](uint64_t offset, uint8_t* out, size_t size) { return reader.read(offset, out, size); },
        ranges, static_cast<uint32_t>(clusterBytes), control);
    // Items go in front of their folder's children: the last found first, so
    // each folder lists them in the order of the disk.
    for (auto file = found.rbegin(); file != found.rend(); ++file)
        AddCarvedItem(ctx, file->type, space.firstLba + file->firstByte / space.bytesPerSector,
                      file->size, file->sizeGuessed);
}

}  // namespace rekovo
