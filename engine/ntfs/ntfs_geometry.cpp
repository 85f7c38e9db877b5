/*
 * Checks the sizes in a VolumeInfo against each other and converts between clusters, sectors and
 * MFT records with them. No state is kept, and the two counting functions guard their own divisors
 * against zero.
 */
#include "engine/ntfs/ntfs_geometry.h"

#include <algorithm>

namespace rekovo {

uint16_t NtfsSectorsPerCluster(uint8_t byte) {
    // 2 MiB clusters of 512-byte sectors: 2^12 sectors.
    constexpr unsigned kMaxShift = 12;
    if (byte <= 0x80) return byte;
    // 0xF4 gives shift 12, so 4096 sectors; 0xF3 would give 13 and returns 0.
    unsigned shift = 256u - byte;
    return shift <= kMaxShift ? static_cast<uint16_t>(1u << shift) : 0;
}

bool UsableNtfsGeometry(const VolumeInfo& v) {
    if (v.bytesPerSector < 256 || v.bytesPerSector > 4096) return false;
    if (v.sectorsPerCluster == 0 || v.sectorsPerMftRecord == 0) return false;
    if (v.sectorsPerMftRecord > kMftBlockSectors) return false;
    if (v.mftRecordBytes != uint32_t{v.sectorsPerMftRecord} * v.bytesPerSector) return false;
    return v.bytesPerCluster == uint32_t{v.sectorsPerCluster} * v.bytesPerSector &&
           v.bytesPerCluster <= kMaxNtfsClusterBytes;
}

uint64_t ClusterLba(const VolumeInfo& v, uint64_t lcn) {
    return v.partitionStartLba + lcn * v.sectorsPerCluster;
}

uint64_t ClustersOnVolume(const VolumeInfo& v, uint64_t lcn, uint64_t count) {
    if (v.totalSectors == 0 || v.sectorsPerCluster == 0) return count;
    uint64_t volumeClusters = v.totalSectors / v.sectorsPerCluster;
    if (lcn >= volumeClusters) return 0;
    // Compares with the clusters left rather than adding lcn and count, which could wrap. With
    // 1000 clusters, lcn 990 and count 20 give 10.
    return count < volumeClusters - lcn ? count : volumeClusters - lcn;
}

uint64_t RecordsInClusters(const VolumeInfo& v, uint64_t clusters) {
    if (v.sectorsPerMftRecord == 0 || v.sectorsPerCluster == 0) return 0;
    // Capping the clusters keeps the product below from wrapping.
    uint64_t most = ~uint64_t{0} / v.sectorsPerCluster;
    return std::min(clusters, most) * v.sectorsPerCluster / v.sectorsPerMftRecord;
}

}  // namespace rekovo
