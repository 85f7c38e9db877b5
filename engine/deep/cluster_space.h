#pragma once
// Where the clusters of the opened volume lie, in one shape for every kind:
// a run of equal clusters from one LBA. A whole disk with no volume is seen
// as clusters of one sector.

#include <cstdint>

namespace rekovo {

struct RecoveryContext;

struct ClusterSpace {
    uint64_t firstLba = 0;     // LBA on the device of the first cluster
    uint64_t firstNumber = 0;  // its number: 2 on FAT and exFAT, 0 on NTFS and a whole disk
    uint64_t count = 0;        // clusters the device really holds
    uint32_t sectorsPerCluster = 1;
    uint32_t bytesPerSector = 512;

    uint32_t bytesPerCluster() const { return sectorsPerCluster * bytesPerSector; }
    uint64_t lbaOf(uint64_t number) const {
        return firstLba + (number - firstNumber) * sectorsPerCluster;
    }
    uint64_t end() const { return firstNumber + count; }
};

// The clusters of ctx.volume; of the whole device when it was opened with no
// volume (OpenWholeDevice sets only the sector size); none otherwise.
ClusterSpace VolumeClusterSpace(const RecoveryContext& ctx);

}  // namespace rekovo
