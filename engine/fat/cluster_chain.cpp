#include "engine/fat/cluster_chain.h"

#include <vector>

#include "disk/sector_reader.h"
#include "engine/context/recovery_context.h"
#include "engine/fat/fat_geometry.h"
#include "engine/le_reader.h"

namespace rekovo {
namespace {

// The value to follow after `current`, or 0 at the end of the chain.
uint32_t NextCluster(uint32_t current, uint64_t entry, VolumeKind kind) {
    if (entry == current) return 0;
    if (kind == VolumeKind::Fat16 && (entry <= 1 || entry >= 0xFFF0)) return 0;
    uint32_t next = static_cast<uint32_t>(entry) & 0x0FFFFFFF;
    if (next <= 1 || next > 0x0FFFFFEF) return 0;
    return next;
}

}  // namespace

void BuildClusterChain(RecoveryContext& ctx, uint32_t first) {
    std::vector<uint32_t>& chain = ctx.clusterChain;
    chain.clear();
    if (first == 1) return;
    const VolumeInfo& v = ctx.volume;
    chain.push_back(first);
    const uint32_t entrySize = v.kind == VolumeKind::Fat32 ? 4 : 2;
    const uint32_t perSector = v.bytesPerSector / entrySize;
    if (perSector == 0) return;
    std::vector<uint8_t> sector(v.bytesPerSector);
    uint64_t loadedSector = ~0ull;
    // A real chain never has more links than the volume has clusters, and
    // never comes back to a cluster: a damaged FAT that loops is cut once the
    // loop is seen (Brent's method: a marker cluster moved ahead at doubling
    // distances is met again within twice the loop's length).
    const uint64_t maxLinks = static_cast<uint64_t>(UsableClusterCount(ctx)) + 1;
    uint32_t current = first;
    uint32_t marker = first;
    uint64_t sinceMarker = 0, markerDistance = 1;
    while (chain.size() <= maxLinks) {
        uint64_t sectorNumber = current / perSector;
        if (sectorNumber != loadedSector) {
            ReadSectors(ctx, sector.data(), sector.size(), v.partitionStartLba + v.fatLba + sectorNumber);
            loadedSector = sectorNumber;
        }
        LeReader fat(sector.data(), sector.size());
        uint64_t entry = fat.read((current % perSector) * entrySize, entrySize);
        uint32_t next = NextCluster(current, entry, v.kind);
        if (next == 0 || next == marker) break;
        chain.push_back(next);
        current = next;
        if (++sinceMarker == markerDistance) {
            marker = current;
            markerDistance *= 2;
            sinceMarker = 0;
        }
    }
}

}  // namespace rekovo
