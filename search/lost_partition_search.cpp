#include "search/lost_partition_search.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/boot_sector.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_boot_layout.h"
#include "engine/exfat/exfat_boot_sector.h"
#include "engine/fat/fat_boot_layout.h"
#include "engine/le_reader.h"
#include "engine/sector_reader.h"
#include "frontend/frontend.h"
#include "search/search_block.h"

namespace rekovo {
namespace {

// Bytes read at a time: large reads keep the disk streaming.
constexpr size_t kSearchReadBytes = size_t{2} << 20;

// The boot-sector copy of FAT32 sits this many sectors after the original.
constexpr uint64_t kFat32BackupDistance = 6;

constexpr uint8_t kFlagBackupFound = 2;
constexpr uint8_t kFlagFat1Found = 4;
constexpr uint8_t kFlagFat2Found = 8;
// exFAT: the boot region's checksum holds, which no stray sector matches.
constexpr uint8_t kFlagChecksumFound = 16;

// A record or marker that cannot be stored is left out; the search goes on.
template <class T>
void TryAppend(std::vector<T>& list, const T& value) {
    try {
        list.push_back(value);
    } catch (const std::bad_alloc&) {
    }
}

// The progress interface carries 32-bit counts: halve both until the total
// fits, so the percentage stays right on disks of 2^32 sectors and more.
void ReportProgress(Frontend& frontend, uint64_t done, uint64_t total) {
    while (total > UINT32_MAX) {
        total >>= 1;
        done >>= 1;
    }
    frontend.progress(static_cast<uint32_t>(done), static_cast<uint32_t>(total));
}

// A found drive's record, from its boot sector alone. The sector size comes
// from the boot sector too; a boot sector that leaves it 0 gets the disk's.
VolumeInfo FoundRecord(std::span<const uint8_t> sector, uint64_t lba, uint16_t diskSectorBytes,
                       uint8_t mediaCode) {
    LeReader s(sector);
    VolumeInfo v;
    v.bytesPerSector =
        s.u16(fat_boot::kBytesPerSector) != 0 ? s.u16(fat_boot::kBytesPerSector) : diskSectorBytes;
    v.partitionStartLba = lba;
    v.foundTag = mediaCode;
    const VolumeKind kind = RecogniseBootSector(sector, v);
    if (kind == VolumeKind::Fat16) v.serialNumber = s.u32(fat_boot::kFat16Serial);
    if (kind == VolumeKind::Fat32) v.serialNumber = s.u32(fat_boot::kFat32Serial);
    // FAT16 keeps no boot-sector copy.
    if (kind != VolumeKind::Fat16) v.backupBootLba = lba;
    return v;
}

// A damaged original can hold 0 as its 32-bit sector count while its copy
// holds the count: a count of 0 matches any.
bool IsFat32Backup(const VolumeInfo& known, const VolumeInfo& copy) {
    const bool sameSize = known.totalSectors == copy.totalSectors || known.totalSectors == 0 ||
                          copy.totalSectors == 0;
    return known.kind == VolumeKind::Fat32 && known.serialNumber == copy.serialNumber && sameSize &&
           known.sectorsPerCluster == copy.sectorsPerCluster &&
           known.backupBootLba + kFat32BackupDistance == copy.partitionStartLba;
}

// NTFS keeps its copy at the volume's end, which may lie up to one cluster
// past the sector count the boot sector gives.
bool IsNtfsBackup(const VolumeInfo& known, const VolumeInfo& copy) {
    if (known.kind != VolumeKind::Ntfs || known.serialNumber != copy.serialNumber ||
        known.totalSectors != copy.totalSectors ||
        known.sectorsPerCluster != copy.sectorsPerCluster || known.mftLcn != copy.mftLcn ||
        known.mftMirrLcn != copy.mftMirrLcn || known.mftRecordBytes != copy.mftRecordBytes)
        return false;
    const auto distance = static_cast<int64_t>(copy.partitionStartLba - known.backupBootLba);
    const auto total = static_cast<int64_t>(copy.totalSectors);
    return total <= distance && distance < total + copy.sectorsPerCluster;
}

void AddFat32(std::vector<VolumeInfo>& found, const VolumeInfo& record) {
    for (VolumeInfo& known : found) {
        if (!IsFat32Backup(known, record)) continue;
        known.backupBootLba = record.partitionStartLba;
        if (known.totalSectors == 0) {
            known.totalSectors = record.totalSectors;
            known.clusterCount = record.clusterCount;
        }
        known.foundFlags += kFlagBackupFound;
        return;
    }
    TryAppend(found, record);
}

void AddNtfs(std::vector<VolumeInfo>& found, const VolumeInfo& record) {
    bool matched = false;
    for (VolumeInfo& known : found) {
        if (!IsNtfsBackup(known, record)) continue;
        known.backupBootLba = record.partitionStartLba;
        known.foundFlags += kFlagBackupFound;
        matched = true;
    }
    if (!matched) TryAppend(found, record);
}

// Whether an exFAT FAT starts at `lba`: the media entry F8 FF FF FF and the
// second entry FF FF FF FF.
bool ExfatFatAt(RecoveryContext& ctx, uint64_t lba) {
    using namespace std::string_view_literals;
    std::vector<uint8_t> sector(ctx.volume.bytesPerSector, 0);
    ReadSectors(ctx, sector.data(), sector.size(), lba);
    return LeReader(sector).equals(0, "\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv);
}

// An exFAT boot region at `lba` whose checksum holds: its volume starts
// there, or 12 sectors before when it is the backup region (its FAT lies
// where the boot sector puts it from there). A backup of a drive already
// found marks that drive.
void AddExfat(RecoveryContext& ctx, std::span<const uint8_t> sector, uint64_t lba,
              uint8_t mediaCode) {
    const uint16_t diskSectorBytes = ctx.volume.bytesPerSector;
    if (ExfatSectorBytes(sector) != diskSectorBytes || !ExfatBootRegionAt(ctx, lba)) return;
    VolumeInfo v;
    v.bytesPerSector = diskSectorBytes;
    v.foundTag = mediaCode;
    RecogniseBootSector(sector, v);
    const uint64_t distance = exfat_boot::kBackupDistance;
    const bool backup = lba >= distance && !ExfatFatAt(ctx, lba + v.fatLba) &&
                        ExfatFatAt(ctx, lba - distance + v.fatLba);
    v.partitionStartLba = backup ? lba - distance : lba;
    for (VolumeInfo& known : ctx.foundDrives) {
        if (known.kind != VolumeKind::Exfat || known.partitionStartLba != v.partitionStartLba ||
            known.serialNumber != v.serialNumber)
            continue;
        known.backupBootLba = lba;
        known.foundFlags += kFlagBackupFound;
        return;
    }
    v.backupBootLba = v.partitionStartLba + distance;
    v.foundFlags = kFlagChecksumFound;
    TryAppend(ctx.foundDrives, v);
}

// What every sector the validators take holds in its first bytes: a boot
// sector's jump (two bytes that are not zero, then 0x90) or a FAT's media
// entry. Most sectors fail here, in their first cache line.
bool MayBeCandidate(std::span<const uint8_t> sector) {
    return sector.size() >= 3 &&
           ((sector[0] != 0 && sector[1] != 0 && sector[2] == 0x90) || sector[0] == 0xF8);
}

// What a sector may start, by its bytes alone (what the checker threads
// ask); nullopt for a sector the search passes by.
std::optional<SectorKind> ClassifySector(std::span<const uint8_t> sector) {
    if (!MayBeCandidate(sector)) return std::nullopt;
    if (IsFat16BootSector(sector)) return SectorKind::Fat16Boot;
    if (IsFat32BootSector(sector)) return SectorKind::Fat32Boot;
    if (IsNtfsBootSector(sector)) return SectorKind::NtfsBoot;
    if (IsExfatBootSector(sector)) return SectorKind::ExfatBoot;
    if (FatStartKind(sector) != 0) return SectorKind::FatStart;
    return std::nullopt;
}

// `sector` holds the validators' 512 bytes, however small the disk's sectors.
void ExamineSector(RecoveryContext& ctx, std::span<const uint8_t> sector, uint64_t lba,
                   SectorKind kind, uint8_t mediaCode) {
    const uint16_t diskSectorBytes = ctx.volume.bytesPerSector;
    switch (kind) {
        case SectorKind::Fat16Boot:
            TryAppend(ctx.foundDrives, FoundRecord(sector, lba, diskSectorBytes, mediaCode));
            break;
        case SectorKind::Fat32Boot:
            AddFat32(ctx.foundDrives, FoundRecord(sector, lba, diskSectorBytes, mediaCode));
            break;
        case SectorKind::NtfsBoot:
            AddNtfs(ctx.foundDrives, FoundRecord(sector, lba, diskSectorBytes, mediaCode));
            break;
        case SectorKind::ExfatBoot:
            AddExfat(ctx, sector, lba, mediaCode);
            break;
        case SectorKind::FatStart:
            TryAppend(ctx.fatStartMarkers, lba);
            break;
    }
}

// The validators read 512 bytes of every sector: room past the last one
// keeps them inside a block's buffer whatever the sector size.
std::span<const uint8_t> SectorBytes(const SearchBlock& block, uint64_t index, size_t sectorBytes) {
    return block.bytes.span().subspan(index * sectorBytes, kBootSectorBytes);
}

void CheckBlock(SearchBlock& block, size_t sectorBytes) {
    block.candidates.clear();
    for (uint32_t i = 0; i < block.sectorCount; ++i)
        if (std::optional<SectorKind> kind = ClassifySector(SectorBytes(block, i, sectorBytes)))
            TryAppend(block.candidates, SectorCandidate{i, *kind});
}

// A block shorter than its buffer must not leave the previous block's bytes
// where a validator reads past a small sector.
void ClearPastEnd(SearchBlock& block, size_t sectorBytes) {
    std::ranges::fill(block.bytes.span().subspan(block.sectorCount * sectorBytes), 0);
}

// Examines a checked block one progress step at a time. False when the user
// stopped the search before a step (that step and the rest stay unexamined).
bool ExamineBlock(RecoveryContext& ctx, const SearchBlock& block, uint8_t mediaCode) {
    const size_t sectorBytes = ctx.volume.bytesPerSector;
    auto candidate = block.candidates.begin();
    for (uint64_t step = 0; step < block.sectorCount; step += kSearchBlockSectors) {
        if (!ctx.running()) return false;
        const uint64_t stepEnd = std::min(step + kSearchBlockSectors, block.sectorCount);
        for (; candidate != block.candidates.end() && candidate->index < stepEnd; ++candidate)
            ExamineSector(ctx, SectorBytes(block, candidate->index, sectorBytes),
                          block.firstLba + candidate->index, candidate->kind, mediaCode);
        ReportProgress(*ctx.frontend, block.firstLba + stepEnd, ctx.volume.totalSectors);
    }
    return true;
}

// Sectors in the block read at `lba`: whole progress steps, and a tail
// shorter than one step read on its own, as it is reported on its own.
uint64_t BlockSectorsAt(uint64_t lba, uint64_t total, uint64_t readSectors) {
    const uint64_t left = total - lba;
    if (left < kSearchBlockSectors) return left;
    return std::min(readSectors, left - left % kSearchBlockSectors);
}

// Checks a block just read and examines what the check kept. False when
// the user stopped the search.
bool SearchBlockRead(RecoveryContext& ctx, SearchBlock& block, uint8_t mediaCode) {
    const size_t sectorBytes = ctx.volume.bytesPerSector;
    ClearPastEnd(block, sectorBytes);
    CheckBlock(block, sectorBytes);
    return ExamineBlock(ctx, block, mediaCode);
}

// A block that could not be read in one piece is read one progress step at
// a time, so that sectors that fail are met, tolerated or reported as they
// are by any step-sized read. False when the search stopped.
bool ReadInSteps(RecoveryContext& ctx, SearchBlock& block, uint64_t firstLba, uint64_t count,
                 uint8_t mediaCode) {
    const size_t sectorBytes = ctx.volume.bytesPerSector;
    for (uint64_t done = 0; done < count; done += kSearchBlockSectors) {
        block.firstLba = firstLba + done;
        block.sectorCount = std::min(kSearchBlockSectors, count - done);
        ReadSectors(ctx, block.bytes.data(), block.sectorCount * sectorBytes, block.firstLba);
        if (!SearchBlockRead(ctx, block, mediaCode)) return false;
    }
    return true;
}

// Reads the disk until its end, a stop, or a read error that cannot be
// tolerated (the reader has told the user), one large block at a time into
// one buffer, and checks each block on this thread as soon as it is read,
// while its bytes are still in this core's cache: the check takes a few
// microseconds a block (most sectors fail on their first bytes), far less
// than handing the block to other cores cost. The kernel's read-ahead keeps
// a buffered source busy meanwhile, and an unbuffered one gets large
// requests. The drives are found in disk order, as in a plain
// sector-by-sector pass.
void ReadWholeDisk(RecoveryContext& ctx, uint8_t mediaCode) {
    const uint64_t total = ctx.volume.totalSectors;
    const size_t sectorBytes = ctx.volume.bytesPerSector;
    const uint64_t readSectors =
        std::max<uint64_t>(kSearchBlockSectors, kSearchReadBytes / sectorBytes /
                                                    kSearchBlockSectors * kSearchBlockSectors);
    SearchBlock block;
    block.bytes = AlignedBuffer(readSectors * sectorBytes + kBootSectorBytes);
    try {
        for (uint64_t lba = 0; lba < total;) {
            const uint64_t count = BlockSectorsAt(lba, total, readSectors);
            block.firstLba = lba;
            block.sectorCount = count;
            const bool read = ReadRaw(ctx, block.bytes.data(), count * sectorBytes, lba) == 0;
            if (!(read ? SearchBlockRead(ctx, block, mediaCode)
                       : ReadInSteps(ctx, block, lba, count, mediaCode)))
                return;
            lba += count;
        }
    } catch (const AbortException&) {
    }
}

// A FAT where a FAT drive's boot sector puts its first or second table
// confirms it. A FAT32 drive known only by its backup boot sector meets its
// tables 6 sectors early: its start is moved back to the lost original.
void ConfirmByMarker(VolumeInfo& v, uint64_t marker) {
    const bool fat32 = v.kind == VolumeKind::Fat32;
    // A start moved back must stay on the disk.
    auto movedBack = [&](uint64_t table) {
        return fat32 && v.partitionStartLba >= kFat32BackupDistance &&
               v.partitionStartLba - kFat32BackupDistance + table == marker;
    };
    if (v.partitionStartLba + v.fatLba == marker) v.foundFlags += kFlagFat1Found;
    if (movedBack(v.fatLba)) {
        v.partitionStartLba -= kFat32BackupDistance;
        v.foundFlags += kFlagFat1Found;
    }
    if (v.partitionStartLba + v.fat2Lba == marker) v.foundFlags += kFlagFat2Found;
    if (movedBack(v.fat2Lba)) {
        v.partitionStartLba -= kFat32BackupDistance;
        v.foundFlags += kFlagFat2Found;
    }
}

// Markers are met in disk order, so they are sorted: each drive looks only at
// those that can reach its tables (a start moved back at most twice by 6).
void ConfirmFatDrives(RecoveryContext& ctx) {
    const std::vector<uint64_t>& markers = ctx.fatStartMarkers;
    for (VolumeInfo& v : ctx.foundDrives) {
        if (v.kind != VolumeKind::Fat16 && v.kind != VolumeKind::Fat32) continue;
        const uint64_t first = v.partitionStartLba + v.fatLba;
        const uint64_t low =
            first > 3 * kFat32BackupDistance ? first - 3 * kFat32BackupDistance : 0;
        const uint64_t high = v.partitionStartLba + v.fat2Lba;
        for (auto m = std::lower_bound(markers.begin(), markers.end(), low);
             m != markers.end() && *m <= high; ++m)
            ConfirmByMarker(v, *m);
    }
}

}  // namespace

uint8_t FatStartKind(std::span<const uint8_t> sector) {
    using namespace std::string_view_literals;
    const LeReader r(sector);
    if (r.equals(0, "\xF8\xFF\xFF\xFF"sv)) return 1;
    // The top four bits of a FAT32 entry are reserved: tools write the
    // second entry as 0x0FFFFFFF as well as 0xFFFFFFFF.
    if (r.equals(0, "\xF8\xFF\xFF\x0F\xFF\xFF\xFF"sv) && (r.u8(7) & 0x0F) == 0x0F && !r.failed())
        return 2;
    return 0;
}

OperationOutcome SearchLostDrives(RecoveryContext& ctx, uint8_t mediaCode) {
    FreeFoundDrives(ctx);
    ctx.fatStartMarkers.clear();
    const OperationOutcome outcome = RunOperation(ctx, [&] {
        if (ctx.volume.bytesPerSector != 0) ReadWholeDisk(ctx, mediaCode);
    });
    ConfirmFatDrives(ctx);
    ctx.fatStartMarkers.clear();
    std::erase_if(ctx.foundDrives, [](const VolumeInfo& v) { return v.foundFlags == 0; });
    ctx.searchStopped = outcome == OperationOutcome::Stopped;
    return outcome;
}

void FreeFoundDrives(RecoveryContext& ctx) {
    ctx.foundDrives.clear();
    ctx.searchStopped = false;
}

}  // namespace rekovo
