/*
 * Turns positions in the $MFT into disk addresses and back by walking ctx.mftRunList from the
 * front and summing run lengths. RunSectors gives the lengths to each walk, so both conversions
 * and the reads agree on where a run begins. Both readers share ForEachStreamPiece and differ in
 * the read they hand it: one recovers through ReadSectors, the other gives up at the first error.
 * The run list must be filled beforehand; an empty one gives a stream of length 0 that reads as
 * zeros.
 */
#include "engine/ntfs/mft_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/context/recovery_context.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

uint64_t RunSectors(const VolumeInfo& v, const DataRun& run) {
    uint64_t clusters = ClustersOnVolume(v, run.lcn, run.length);
    // Caps the cluster count so that the product below cannot wrap; a sector count of 0 divides by
    // 1 and gives 0 sectors.
    uint64_t most =
        std::numeric_limits<uint64_t>::max() / std::max<uint64_t>(v.sectorsPerCluster, 1);
    return std::min(clusters, most) * v.sectorsPerCluster;
}

}  // namespace

uint64_t MftStreamSectors(const RecoveryContext& ctx) {
    uint64_t total = 0;
    for (const DataRun& run : ctx.mftRunList) {
        uint64_t sectors = RunSectors(ctx.volume, run);
        // Stops at the largest value instead of wrapping, so damaged runs cannot make a huge
        // stream look short.
        total = sectors > std::numeric_limits<uint64_t>::max() - total
                    ? std::numeric_limits<uint64_t>::max()
                    : total + sectors;
    }
    return total;
}

std::optional<uint64_t> MftStreamLba(const RecoveryContext& ctx, uint64_t streamSector) {
    uint64_t runStart = 0;
    for (const DataRun& run : ctx.mftRunList) {
        uint64_t sectors = RunSectors(ctx.volume, run);
        // The subtraction cannot wrap: a run is skipped only when it is no longer than the
        // distance left. With runs of 8 and 16 sectors, sector 10 skips the first and lies 2
        // sectors into the second.
        if (streamSector - runStart < sectors)
            return ClusterLba(ctx.volume, run.lcn) + (streamSector - runStart);
        runStart += sectors;
    }
    return std::nullopt;
}

std::optional<uint64_t> MftStreamSectorOf(const RecoveryContext& ctx, uint64_t lba) {
    uint64_t runStart = 0;
    for (const DataRun& run : ctx.mftRunList) {
        uint64_t sectors = RunSectors(ctx.volume, run);
        uint64_t first = ClusterLba(ctx.volume, run.lcn);
        // The first test must come before the subtraction, which would wrap for an LBA below the
        // run.
        if (lba >= first && lba - first < sectors) return runStart + (lba - first);
        runStart += sectors;
    }
    return std::nullopt;
}

namespace {

// Calls read(at, sectors, lba) for each run piece of the stream range, in
// order, until it returns false; the LBA of every sector read goes to `lbas`.
// Sectors past the stream's end are zeroed. False when a read was refused.
template <class Read>
bool ForEachStreamPiece(const RecoveryContext& ctx, uint64_t streamSector, uint8_t* buffer,
                        uint64_t sectors, std::vector<uint64_t>* lbas, Read read) {
    const VolumeInfo& v = ctx.volume;
    const size_t sectorBytes = v.bytesPerSector;
    if (lbas) lbas->clear();
    uint64_t done = 0;
    uint64_t runStart = 0;
    for (const DataRun& run : ctx.mftRunList) {
        if (done == sectors) break;
        uint64_t runSectors = RunSectors(v, run);
        uint64_t at = streamSector + done;
        if (at < runStart || at - runStart >= runSectors) {
            runStart += runSectors;
            continue;
        }
        uint64_t within = at - runStart;
        // Ends the piece at the run's end or the request's, whichever is nearer: 4 sectors from
        // sector 6 of an 8-sector run take 2 here and 2 from the next.
        uint64_t take = std::min(runSectors - within, sectors - done);
        uint64_t lba = ClusterLba(v, run.lcn) + within;
        if (!read(buffer + done * sectorBytes, take * sectorBytes, lba)) return false;
        if (lbas)
            for (uint64_t i = 0; i < take; ++i) lbas->push_back(lba + i);
        done += take;
        runStart += runSectors;
    }
    // These zeroed sectors get no entry in `lbas`, which is then shorter than `sectors`.
    std::memset(buffer + done * sectorBytes, 0, (sectors - done) * sectorBytes);
    return true;
}

}  // namespace

void ReadMftSectors(RecoveryContext& ctx, uint64_t streamSector, uint8_t* buffer, uint64_t sectors,
                    std::vector<uint64_t>* lbas) {
    ForEachStreamPiece(ctx, streamSector, buffer, sectors, lbas,
                       [&](uint8_t* at, size_t bytes, uint64_t lba) {
                           // The result can be dropped: a fatal error leaves by exception, and a
                           // stop during recovery leaves zeros.
                           ReadSectors(ctx, at, bytes, lba);
                           return true;
                       });
}

bool ReadMftSectorsPlain(const RecoveryContext& ctx, uint64_t streamSector, uint8_t* buffer,
                         uint64_t sectors, std::vector<uint64_t>* lbas) {
    return ForEachStreamPiece(
        ctx, streamSector, buffer, sectors, lbas,
        [&](uint8_t* at, size_t bytes, uint64_t lba) { return ReadRaw(ctx, at, bytes, lba) == 0; });
}

}  // namespace rekovo
