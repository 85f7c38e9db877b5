#pragma once
// Where FAT clusters lie on the opened device.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/context/recovery_context.h"
#include "engine/sector_reader.h"
#include "engine/volume_info.h"

namespace rekovo {

// Valid clusters run from 2 to clusterCount + 1. On FAT12 and FAT16 the data
// area follows the root directory.
inline uint64_t FatClusterLba(const VolumeInfo& v, uint32_t cluster) {
    uint64_t lba = v.partitionStartLba + v.rootLba +
                   (static_cast<uint64_t>(cluster) - 2) * v.sectorsPerCluster;
    return HasFixedRootArea(v.kind) ? lba + v.rootSectors : lba;
}

// The clusters that can exist: the boot sector's count, cut at the end of the
// device, so a damaged count cannot drive a loop far past the disk.
inline uint32_t UsableClusterCount(const RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    const std::optional<uint64_t> sectors =
        DeviceSectorsFrom(ctx, FatClusterLba(v, 2), v.bytesPerSector);
    if (!sectors || v.sectorsPerCluster == 0) return v.clusterCount;
    return static_cast<uint32_t>(
        std::min<uint64_t>(v.clusterCount, *sectors / v.sectorsPerCluster));
}

// The root folder's key: FAT12 and FAT16 1, FAT32 2, exFAT the boot sector's
// root cluster (its first cluster).
inline uint32_t FatRootKey(const VolumeInfo& v) {
    if (v.kind == VolumeKind::Exfat) return v.rootCluster;
    return v.kind == VolumeKind::Fat32 ? 2 : 1;
}

}  // namespace rekovo
