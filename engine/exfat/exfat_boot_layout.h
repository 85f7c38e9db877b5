#pragma once
// Where the fields of an exFAT boot sector sit: offset, size, meaning.
// Sector and cluster sizes are powers of two, stored as their exponents.

#include <cstddef>

namespace rekovo::exfat_boot {

constexpr size_t kJump = 0;                    // 3: EB 76 90
constexpr size_t kFileSystemName = 3;          // 8: "EXFAT   "
constexpr size_t kMustBeZero = 11;             // 53: zeros, where FAT keeps its geometry
constexpr size_t kMustBeZeroBytes = 53;
constexpr size_t kPartitionOffset = 64;        // 8: informative, not used
constexpr size_t kVolumeLength = 72;           // 8: size in sectors
constexpr size_t kFatOffset = 80;              // 4: first FAT, sectors from the volume start
constexpr size_t kFatLength = 84;              // 4: sectors of one FAT
constexpr size_t kClusterHeapOffset = 88;      // 4: cluster 2, sectors from the volume start
constexpr size_t kClusterCount = 92;           // 4: clusters in the heap
constexpr size_t kRootCluster = 96;            // 4: first cluster of the root folder
constexpr size_t kSerialNumber = 100;          // 4: volume serial number
constexpr size_t kRevision = 104;              // 2: 1.00 as 0x0100
constexpr size_t kVolumeFlags = 106;           // 2: changes while mounted: not in the checksum
constexpr size_t kBytesPerSectorShift = 108;   // 1: 9 to 12 (512 to 4096 bytes)
constexpr size_t kSectorsPerClusterShift = 109;  // 1: up to 25 minus the sector shift
constexpr size_t kFatCount = 110;              // 1: 1, or 2 with TexFAT
constexpr size_t kPercentInUse = 112;          // 1: changes while mounted: not in the checksum
constexpr size_t kSignature = 510;             // 2: 0xAA55

// The boot region: the boot sector, 8 extended boot sectors, the OEM and a
// reserved sector (11 in all, under the checksum), then the checksum sector
// filled with the 32-bit checksum. The backup region follows at once.
constexpr unsigned kChecksummedSectors = 11;
constexpr unsigned kChecksumSector = 11;
constexpr unsigned kRegionSectors = 12;
constexpr unsigned kBackupDistance = 12;

}  // namespace rekovo::exfat_boot
