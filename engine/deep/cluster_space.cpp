/*
 * Describes the opened volume as one run of equal clusters. A whole device is counted in single
 * sectors, NTFS from the partition's start, and the FAT kinds from cluster 2. The volume's fields
 * must be filled in first, since the layout is worked out from them.
 */
#include "engine/deep/cluster_space.h"

#include <algorithm>

#include "engine/context/recovery_context.h"
#include "engine/fat/fat_geometry.h"
#include "engine/sector_reader.h"

namespace rekovo {

ClusterSpace VolumeClusterSpace(const RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    ClusterSpace space;
    if (v.kind == VolumeKind::None) {
        if (v.bytesPerSector == 0) return space;  // no device opened whole: nothing to read
        space.bytesPerSector = v.bytesPerSector;
        space.count = DeviceSectorsFrom(ctx, 0, space.bytesPerSector).value_or(0);
        return space;
    }
    space.bytesPerSector = v.bytesPerSector;
    space.sectorsPerCluster = std::max<uint32_t>(v.sectorsPerCluster, 1);
    if (v.kind == VolumeKind::Ntfs) {
        space.firstLba = v.partitionStartLba;
        // The smaller size wins, so a device shorter than its volume isn't read past its end. A
        // part cluster is dropped: 1003 sectors at 8 each give 125.
        const uint64_t sectors = std::min(
            v.totalSectors,
            DeviceSectorsFrom(ctx, space.firstLba, v.bytesPerSector).value_or(v.totalSectors));
        space.count = sectors / space.sectorsPerCluster;
        return space;
    }
    space.firstNumber = 2;
    space.firstLba = FatClusterLba(v, 2);
    space.count = UsableClusterCount(ctx);
    return space;
}

}  // namespace rekovo
