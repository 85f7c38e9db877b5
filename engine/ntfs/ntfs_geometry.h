#pragma once
// Where NTFS clusters and MFT records lie, and the sanity limits on the
// boot-sector values every NTFS reader sizes its buffers from.

#include <cstdint>

#include "engine/volume_info.h"

namespace rekovo {

// NTFS clusters never exceed 2 MiB; anything larger is a damaged boot sector.
constexpr uint32_t kMaxNtfsClusterBytes = 2u << 20;
// The sectors-per-cluster byte of an NTFS boot sector: up to 0x80 the count
// itself, above it a power of two, 2^(256 - byte) sectors (clusters of
// 128 KiB and more). 0 for a power beyond any NTFS cluster.
uint16_t NtfsSectorsPerCluster(uint8_t byte);

// Records are read in blocks of this many sectors.
constexpr uint32_t kMftBlockSectors = 128;

// True when sector, cluster and record sizes are consistent and small enough
// to size buffers from.
bool UsableNtfsGeometry(const VolumeInfo& v);

uint64_t ClusterLba(const VolumeInfo& v, uint64_t lcn);

// How many of `count` clusters from `lcn` lie on the volume (all of them when
// the volume's size is unknown).
uint64_t ClustersOnVolume(const VolumeInfo& v, uint64_t lcn, uint64_t count);

// MFT records held by `clusters` clusters.
uint64_t RecordsInClusters(const VolumeInfo& v, uint64_t clusters);

}  // namespace rekovo
