/*
 * Decides whether bytes are an exFAT boot sector or a whole boot region, and turns an accepted
 * sector into volume geometry. The tests build on one another: fixed fields first, then the size
 * exponents, then the table layout worked out from them, and for a region the checksum as well.
 * FillExfatVolume checks nothing itself, so IsExfatBootSector must have accepted the sector
 * before.
 */
#include "engine/exfat/exfat_boot_sector.h"

#include <vector>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_boot_layout.h"
#include "engine/le_reader.h"
#include "engine/sector_reader.h"
#include "engine/volume_info.h"

namespace rekovo {
namespace {

namespace eb = exfat_boot;

constexpr size_t kSectorBytes = 512;
constexpr uint8_t kMinSectorShift = 9;
constexpr uint8_t kMaxSectorShift = 12;
// The geometry keeps sectors per cluster in 16 bits.
constexpr uint8_t kMaxClusterShift = 15;
// The FAT follows both boot regions.
constexpr uint32_t kMinFatOffset = 24;

bool ZeroField(const LeReader& s) {
    for (size_t i = 0; i < eb::kMustBeZeroBytes; ++i)
        if (s.u8(eb::kMustBeZero + i) != 0) return false;
    return true;
}

// The 32-bit fields are widened to 64 bits so that sums and products of them cannot wrap. The
// sector shift must have been range-checked by the caller, as it is used as a shift count here.
bool TablesFit(const LeReader& s) {
    const uint64_t fatOffset = s.u32(eb::kFatOffset);
    const uint64_t fatLength = s.u32(eb::kFatLength);
    const uint64_t heap = s.u32(eb::kClusterHeapOffset);
    const uint64_t clusters = s.u32(eb::kClusterCount);
    const uint64_t root = s.u32(eb::kRootCluster);
    const uint8_t fats = s.u8(eb::kFatCount);
    // Each FAT holds an entry of four bytes for every cluster and the two
    // reserved ones.
    const uint64_t sectorBytes = uint64_t{1} << s.u8(eb::kBytesPerSectorShift);
    // With 1000 clusters the FAT needs 1002 * 4 = 4008 bytes: 8 sectors of 512 bytes are enough, 7
    // are not. Numbering starts at 2, so the root cluster may be 2 to 1001.
    return fatOffset >= kMinFatOffset && fatLength != 0 && (fats == 1 || fats == 2) &&
           heap >= fatOffset + fats * fatLength && clusters != 0 &&
           (clusters + 2) * 4 <= fatLength * sectorBytes && root >= 2 && root <= clusters + 1 &&
           s.u64(eb::kVolumeLength) >= heap;
}

}  // namespace

bool IsExfatBootSector(std::span<const uint8_t> sector) {
    using namespace std::string_view_literals;
    const LeReader s = LeReader(sector).bytes(0, kSectorBytes);
    if (s.failed() || !s.equals(eb::kJump, "\xEB\x76\x90"sv) ||
        !s.equals(eb::kFileSystemName, "EXFAT   ") || s.u16(eb::kSignature) != 0xAA55 ||
        !ZeroField(s))
        return false;
    const uint8_t sectorShift = s.u8(eb::kBytesPerSectorShift);
    const uint8_t clusterShift = s.u8(eb::kSectorsPerClusterShift);
    // The two shifts add up to the exponent of the cluster size, at most 25 (32 MiB): sectors of
    // 4096 bytes (12) allow a cluster shift of up to 13. TablesFit must stay last, behind the
    // range checks.
    return sectorShift >= kMinSectorShift && sectorShift <= kMaxSectorShift &&
           clusterShift <= kMaxClusterShift && sectorShift + clusterShift <= 25 && TablesFit(s);
}

uint32_t ExfatBootChecksum(std::span<const uint8_t> region, uint32_t sectorBytes) {
    const size_t bytes = size_t{eb::kChecksummedSectors} * sectorBytes;
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes && i < region.size(); ++i) {
        if (i == eb::kVolumeFlags || i == eb::kVolumeFlags + 1 || i == eb::kPercentInUse) continue;
        // Rotates the sum right by one bit, then adds the byte: a sum of 3 and a byte of 5 give
        // 0x80000000 + 1 + 5 = 0x80000006.
        sum = ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + region[i];
    }
    return sum;
}

bool IsExfatBootRegion(std::span<const uint8_t> region, uint32_t sectorBytes) {
    const LeReader r(region);
    // The declared sector size must equal the one the region was read with, or the checksum sector
    // would be looked for at the wrong offset.
    if (sectorBytes < kSectorBytes || !r.fits(0, size_t{eb::kRegionSectors} * sectorBytes) ||
        !IsExfatBootSector(region) || ExfatSectorBytes(region) != sectorBytes)
        return false;
    const uint32_t sum = ExfatBootChecksum(region, sectorBytes);
    const size_t checksumSector = size_t{eb::kChecksumSector} * sectorBytes;
    for (size_t o = 0; o < sectorBytes; o += 4)
        if (r.u32(checksumSector + o) != sum) return false;
    return true;
}

bool ExfatBootRegionAt(RecoveryContext& ctx, uint64_t lba) {
    const uint32_t sectorBytes = ctx.volume.bytesPerSector;
    if (sectorBytes == 0) return false;
    std::vector<uint8_t> region(size_t{eb::kRegionSectors} * sectorBytes, 0);
    try {
        ReadSectors(ctx, region.data(), region.size(), lba);
    } catch (const AbortException&) {
        // An aborted read only means that no region was found here; the exception does not reach
        // the caller.
        return false;
    }
    return IsExfatBootRegion(region, sectorBytes);
}

uint32_t ExfatSectorBytes(std::span<const uint8_t> sector) {
    const uint8_t shift = LeReader(sector).u8(eb::kBytesPerSectorShift);
    // A shift above 12 gives 0, which IsExfatBootRegion can never match, and the shift stays below
    // the width of the type.
    return shift <= kMaxSectorShift ? uint32_t{1} << shift : 0;
}

void FillExfatVolume(std::span<const uint8_t> sector, VolumeInfo& v) {
    const LeReader s(sector);
    v.totalSectors = s.u64(eb::kVolumeLength);
    v.fatLba = s.u32(eb::kFatOffset);
    v.sectorsPerFat = s.u32(eb::kFatLength);
    v.fat2Lba = s.u8(eb::kFatCount) == 2 ? v.fatLba + v.sectorsPerFat : 0;
    // The root folder has no fixed area in exFAT: it lies in the heap from rootCluster on. So
    // rootSectors is 0, and rootLba holds the place where cluster 2 begins.
    v.rootLba = s.u32(eb::kClusterHeapOffset);
    v.rootSectors = 0;
    v.clusterCount = s.u32(eb::kClusterCount);
    v.rootCluster = s.u32(eb::kRootCluster);
    v.serialNumber = s.u32(eb::kSerialNumber);
    v.sectorsPerCluster = static_cast<uint16_t>(1u << s.u8(eb::kSectorsPerClusterShift));
    v.kind = VolumeKind::Exfat;
}

}  // namespace rekovo
