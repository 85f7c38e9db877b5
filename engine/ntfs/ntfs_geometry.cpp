#include "engine/ntfs/ntfs_geometry.h"

namespace rekovo {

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
    return count < volumeClusters - lcn ? count : volumeClusters - lcn;
}

uint64_t RecordsInClusters(const VolumeInfo& v, uint64_t clusters) {
    if (v.sectorsPerMftRecord == 0) return 0;
    return clusters * v.sectorsPerCluster / v.sectorsPerMftRecord;
}

}  // namespace rekovo
