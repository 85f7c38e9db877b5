#include "engine/boot_sector.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_boot_sector.h"
#include "engine/fat/dir_entry_layout.h"
#include "engine/fat/fat_boot_layout.h"
#include "engine/le_reader.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/ntfs_boot_layout.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

namespace fb = fat_boot;
namespace nb = ntfs_boot;

// Fewer clusters than this make a FAT12 volume, as many or more FAT16.
constexpr uint64_t kMinFat16Clusters = 4085;

bool JumpTest(const LeReader& s) {
    return s.u8(fb::kJump) != 0 && s.u8(fb::kJump + 1) != 0 && s.u8(fb::kJump + 2) == 0x90;
}

bool SectorSizeTest(const LeReader& s) {
    uint16_t size = s.u16(fb::kBytesPerSector);
    if (size == 0) return true;
    if (size % 512 != 0) return false;
    return size == 512 || (size / 512) % 2 == 0;
}

bool ClusterSizeTest(const LeReader& s) {
    uint8_t perCluster = s.u8(fb::kSectorsPerCluster);
    return perCluster != 0 && (perCluster == 1 || perCluster % 2 == 0);
}

// The sector size a FAT boot sector was made for; 0 stands for 512.
uint64_t FatSectorBytes(const LeReader& s) {
    return s.u16(fb::kBytesPerSector) != 0 ? s.u16(fb::kBytesPerSector) : 512;
}

// The root directory fills whole sectors: ceil(32 x entries / sector size).
uint64_t FatRootSectors(const LeReader& s, uint64_t sectorBytes) {
    return (uint64_t{kDirEntryBytes} * s.u16(fb::kRootEntries) + sectorBytes - 1) / sectorBytes;
}

// Root entry counts other than 512 are made by tools (224 on floppy-sized
// volumes) and fill whole sectors.
bool FatRootEntriesFit(const LeReader& s) {
    uint64_t perSector = FatSectorBytes(s) / kDirEntryBytes;
    return s.u16(fb::kRootEntries) != 0 && s.u16(fb::kRootEntries) % perSector == 0;
}

// Data clusters of a FAT12/FAT16 boot sector (its 16-bit FAT size), behind
// the reserved sectors, both FATs and the root directory; 0 when they do not
// fit.
uint64_t Fat16DataClusters(const LeReader& s) {
    uint64_t total =
        s.u16(fb::kTotalSectors16) != 0 ? s.u16(fb::kTotalSectors16) : s.u32(fb::kTotalSectors32);
    uint64_t used = s.u8(fb::kFatCount) * uint64_t{s.u16(fb::kSectorsPerFat16)} +
                    s.u16(fb::kReservedSectors) + FatRootSectors(s, FatSectorBytes(s));
    if (s.u8(fb::kSectorsPerCluster) == 0 || s.u16(fb::kSectorsPerFat16) == 0 || total <= used)
        return 0;
    return (total - used) / s.u8(fb::kSectorsPerCluster);
}

// The size sits in the 32-bit count at offset 32 (its high half at 34 not 0)
// or, under 65536 sectors, in the 16-bit count at offset 19.
bool FixedRootSize(const LeReader& s) {
    return s.u16(fb::kTotalSectors32High) != 0 || s.u16(fb::kTotalSectors16) != 0;
}

// The boot sector's own 512 bytes; a failed reader when fewer are given.
LeReader BootBytes(std::span<const uint8_t> sector) {
    return LeReader(sector).bytes(0, kBootSectorBytes);
}

// NTFS writes clusters above 64 KiB as a power of two (see
// NtfsSectorsPerCluster); other values take the common test.
bool NtfsClusterSizeTest(const LeReader& s) {
    return s.u8(fb::kSectorsPerCluster) > 0x80
               ? NtfsSectorsPerCluster(s.u8(fb::kSectorsPerCluster)) != 0
               : ClusterSizeTest(s);
}

bool UsableNtfsNumber(uint64_t value) {
    return value != 0 && value != ~0ull;
}

// Record sizes of NTFS: a negative count c means 2^-c bytes, a positive one
// c clusters.
void NtfsRecordSize(int8_t count, const VolumeInfo& v, uint32_t& bytes, uint8_t& sectors) {
    if (count < 0) {
        unsigned shift = static_cast<unsigned>(-count);
        bytes = shift < 32 ? (1u << shift) : 0;
        sectors = static_cast<uint8_t>(v.bytesPerSector ? bytes / v.bytesPerSector : 0);
    } else {
        // A count too large for the 8-bit field leaves the geometry unusable.
        uint32_t wide = static_cast<uint32_t>(count) * v.sectorsPerCluster;
        sectors = static_cast<uint8_t>(wide <= 0xFF ? wide : 0);
        bytes = static_cast<uint32_t>(sectors) * v.bytesPerSector;
    }
}

void FillFat(const LeReader& s, VolumeInfo& v, uint64_t total, uint64_t perFat, VolumeKind kind) {
    uint64_t reserved = s.u16(fb::kReservedSectors);
    v.totalSectors = total;
    v.fatLba = reserved;
    v.fat2Lba = reserved + perFat;
    v.rootLba = reserved + 2 * perFat;
    v.sectorsPerFat = static_cast<uint32_t>(perFat);
    v.sectorsPerCluster = s.u8(fb::kSectorsPerCluster);
    v.rootSectors = 0;
    if (HasFixedRootArea(kind))
        v.rootSectors = static_cast<uint32_t>(
            FatRootSectors(s, v.bytesPerSector != 0 ? v.bytesPerSector : FatSectorBytes(s)));
    // A damaged size smaller than the tables leaves no cluster at all.
    uint64_t used = s.u8(fb::kFatCount) * perFat + reserved + v.rootSectors;
    v.clusterCount = total > used ? static_cast<uint32_t>(std::min<uint64_t>(
                                        (total - used) / v.sectorsPerCluster, UINT32_MAX))
                                  : 0;
    v.kind = kind;
}

void FillNtfs(const LeReader& s, VolumeInfo& v) {
    v.totalSectors = s.u64(nb::kTotalSectors);
    v.mftLcn = s.u64(nb::kMftLcn);
    v.mftMirrLcn = s.u64(nb::kMftMirrLcn);
    v.serialNumber = s.u64(nb::kSerialNumber);
    v.sectorsPerCluster = NtfsSectorsPerCluster(s.u8(fb::kSectorsPerCluster));
    v.kind = VolumeKind::Ntfs;
    uint32_t mftBytes = 0;
    NtfsRecordSize(s.s8(nb::kMftRecordSize), v, mftBytes, v.sectorsPerMftRecord);
    v.mftRecordBytes = static_cast<uint16_t>(mftBytes);
    NtfsRecordSize(s.s8(nb::kIndexRecordSize), v, v.indexRecordBytes, v.sectorsPerIndexRecord);
}

}  // namespace

namespace {

// FAT12 and FAT16 share every test of their boot sector: the count of data
// clusters alone tells them apart. 0 when the tests fail.
uint64_t FixedRootClusters(std::span<const uint8_t> sector) {
    LeReader s = BootBytes(sector);
    const bool passes = !s.failed() && JumpTest(s) && FixedRootSize(s) &&
                        s.u32(fb::kFat16TypeTail) != 0 && SectorSizeTest(s) &&
                        s.u8(fb::kFatCount) == 2 && ClusterSizeTest(s) && FatRootEntriesFit(s) &&
                        s.u16(fb::kReservedSectors) != 0;
    return passes ? Fat16DataClusters(s) : 0;
}

}  // namespace

bool IsFat16BootSector(std::span<const uint8_t> sector) {
    return FixedRootClusters(sector) >= kMinFat16Clusters;
}

bool IsFat12BootSector(std::span<const uint8_t> sector) {
    const uint64_t clusters = FixedRootClusters(sector);
    return clusters != 0 && clusters < kMinFat16Clusters;
}

bool IsKnownBootSector(std::span<const uint8_t> sector) {
    return IsFat12BootSector(sector) || IsFat16BootSector(sector) || IsFat32BootSector(sector) ||
           IsExfatBootSector(sector) || IsNtfsBootSector(sector);
}

bool IsFat32BootSector(std::span<const uint8_t> sector) {
    LeReader s = BootBytes(sector);
    return !s.failed() && JumpTest(s) && SectorSizeTest(s) && s.u8(fb::kFatCount) == 2 &&
           ClusterSizeTest(s) && s.u32(fb::kRootCluster) == 2 &&
           s.u16(fb::kBackupBootSector) == 6 && s.u16(fb::kFsInfoSector) == 1;
}

bool IsNtfsBootSector(std::span<const uint8_t> sector) {
    LeReader s = BootBytes(sector);
    return !s.failed() && JumpTest(s) && s.u32(nb::kUnusedTotal32) == 0 &&
           s.u16(nb::kDriveNumber) == 0x0080 && SectorSizeTest(s) && NtfsClusterSizeTest(s) &&
           s.u8(nb::kMftRecordSize) != 0 && s.u8(nb::kIndexRecordSize) != 0 &&
           UsableNtfsNumber(s.u64(nb::kMftLcn)) && UsableNtfsNumber(s.u64(nb::kMftMirrLcn)) &&
           UsableNtfsNumber(s.u64(nb::kTotalSectors));
}

VolumeKind RecogniseBootSector(std::span<const uint8_t> sector, VolumeInfo& volume) {
    LeReader s = BootBytes(sector);
    // FAT12 first: its drive number can sit where NTFS keeps 0x80.
    const bool fat12 = IsFat12BootSector(sector);
    if (fat12 || IsFat16BootSector(sector)) {
        uint64_t total = s.u16(fb::kTotalSectors16) != 0 ? s.u16(fb::kTotalSectors16)
                                                         : s.u32(fb::kTotalSectors32);
        FillFat(s, volume, total, s.u16(fb::kSectorsPerFat16),
                fat12 ? VolumeKind::Fat12 : VolumeKind::Fat16);
    } else if (IsExfatBootSector(sector)) {
        FillExfatVolume(sector, volume);
    } else if (IsFat32BootSector(sector)) {
        // A count of 0 is no count: the caller's size (the device's, or for a
        // found drive the copy's) stands.
        uint64_t total =
            s.u32(fb::kTotalSectors32) != 0 ? s.u32(fb::kTotalSectors32) : volume.totalSectors;
        FillFat(s, volume, total, s.u32(fb::kSectorsPerFat32), VolumeKind::Fat32);
    } else if (IsNtfsBootSector(sector)) {
        FillNtfs(s, volume);
    } else {
        return VolumeKind::None;
    }
    volume.bytesPerCluster =
        static_cast<uint32_t>(volume.bytesPerSector) * volume.sectorsPerCluster;
    return volume.kind;
}

VolumeLoad LoadVolume(RecoveryContext& ctx) {
    VolumeInfo& v = ctx.volume;
    if (v.bytesPerSector == 0) return VolumeLoad::Unreadable;
    std::vector<uint8_t> sector(std::max<size_t>(v.bytesPerSector, kBootSectorBytes), 0);
    // exFAT is taken only with its boot region's checksum.
    uint64_t lba = v.partitionStartLba;
    auto accepted = [&] {
        if (IsExfatBootSector(sector)) return ExfatBootRegionAt(ctx, lba);
        return IsKnownBootSector(sector);
    };
    try {
        ReadSectors(ctx, sector.data(), v.bytesPerSector, lba);
        if (!accepted() && v.backupBootLba != 0) {
            std::fill(sector.begin(), sector.end(), 0);
            lba = v.backupBootLba;
            ReadSectors(ctx, sector.data(), v.bytesPerSector, lba);
        }
        if (IsExfatBootSector(sector) && !accepted()) return VolumeLoad::NotRecognised;
    } catch (const AbortException&) {
        return VolumeLoad::Unreadable;
    }
    if (RecogniseBootSector(sector, v) == VolumeKind::None) return VolumeLoad::NotRecognised;
    if (v.kind == VolumeKind::Ntfs && !LoadMftRunList(ctx)) return VolumeLoad::NoMftRunList;
    return VolumeLoad::Loaded;
}

}  // namespace rekovo
