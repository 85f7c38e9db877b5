#pragma once
// Kind and geometry of one volume, filled from its boot sector. Copied whole
// between the found-drive list of the lost-partition search and the context.

#include <cstdint>

namespace rekovo {

// New kinds go at the end: the first four keep their numbers.
enum class VolumeKind : uint8_t { None, Fat16, Fat32, Ntfs, Fat12, Exfat };

// FAT12 and FAT16 keep their root folder in a fixed area before the clusters.
inline bool HasFixedRootArea(VolumeKind kind) {
    return kind == VolumeKind::Fat12 || kind == VolumeKind::Fat16;
}

struct VolumeInfo {
    uint8_t foundTag = 0;  // set by the lost-partition search
    // FAT32: LBA of a backup boot sector to try (0 = none). Mounted NTFS: the
    // volume's last sector, where NTFS keeps its boot-sector copy.
    uint64_t backupBootLba = 0;
    uint64_t partitionStartLba = 0;  // every other LBA is relative to this
    uint64_t totalSectors = 0;
    uint64_t serialNumber = 0;  // NTFS, exFAT; also FAT in a found-drive record

    // FAT and exFAT: sectors relative to the partition start.
    uint64_t fatLba = 0;
    uint64_t fat2Lba = 0;
    uint64_t rootLba = 0;      // FAT12/FAT16 root directory, FAT32 and exFAT data area
    uint32_t rootSectors = 0;  // FAT12/FAT16: the root directory's size; the data area follows
    uint32_t sectorsPerFat = 0;
    uint32_t clusterCount = 0;
    uint32_t rootCluster = 0;  // exFAT: the root folder's first cluster

    // NTFS.
    uint64_t mftLcn = 0;
    uint64_t mftMirrLcn = 0;
    uint32_t indexRecordBytes = 0;  // recorded, not used
    uint16_t mftRecordBytes = 0;
    uint8_t sectorsPerMftRecord = 0;
    uint8_t sectorsPerIndexRecord = 0;

    uint32_t bytesPerCluster = 0;
    // From the drive information for an opened volume; a found-drive record
    // carries its boot sector's value.
    uint16_t bytesPerSector = 0;
    // Up to 4096: NTFS clusters reach 2 MiB.
    uint16_t sectorsPerCluster = 0;
    VolumeKind kind = VolumeKind::None;
    uint8_t foundFlags = 0;  // set by the lost-partition search
};

}  // namespace rekovo
