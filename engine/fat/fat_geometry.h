#pragma once
// Where FAT clusters lie on the opened device.

#include <cstdint>

#include "engine/volume_info.h"

namespace rekovo {

// The FAT16 root directory is taken to be 32 sectors (512 entries); the data
// area follows it.
constexpr uint32_t kFat16RootSectors = 32;

inline uint64_t FatClusterLba(const VolumeInfo& v, uint32_t cluster) {
    uint64_t lba = v.partitionStartLba + v.rootLba +
                   (static_cast<uint64_t>(cluster) - 2) * v.sectorsPerCluster;
    return v.kind == KIND_FAT16 ? lba + kFat16RootSectors : lba;
}

// The root folder's key: FAT16 1, FAT32 2 (its first cluster).
inline uint32_t FatRootKey(const VolumeInfo& v) { return v.kind == KIND_FAT32 ? 2 : 1; }

}  // namespace rekovo
