#pragma once
// exFAT boot sectors: the structural test of the first 512 bytes, the
// boot-region checksum, and the volume geometry they give.

#include <cstdint>
#include <span>

namespace rekovo {

struct RecoveryContext;
struct VolumeInfo;

// Whether the first 512 bytes of `sector` are an exFAT boot sector of 512- to
// 4096-byte sectors whose tables fit one behind the other. Fewer than 512
// bytes are none.
bool IsExfatBootSector(std::span<const uint8_t> sector);

// The checksum of a boot region's first 11 sectors of `sectorBytes` bytes
// each, leaving out the boot sector's volume flags and percent in use.
uint32_t ExfatBootChecksum(std::span<const uint8_t> region, uint32_t sectorBytes);

// Whether `region` (12 sectors) is an exFAT boot region whose checksum
// sector repeats the checksum of the 11 before it.
bool IsExfatBootRegion(std::span<const uint8_t> region, uint32_t sectorBytes);

// Reads the 12 sectors at `lba` of the opened device (ctx.volume.bytesPerSector
// each) and checks them as a boot region; a failed read is no region.
bool ExfatBootRegionAt(RecoveryContext& ctx, uint64_t lba);

// Fills the exFAT geometry of `volume` from a boot sector IsExfatBootSector
// accepted; keeps bytesPerSector and partitionStartLba.
void FillExfatVolume(std::span<const uint8_t> sector, VolumeInfo& volume);

// The sector size an exFAT boot sector declares.
uint32_t ExfatSectorBytes(std::span<const uint8_t> sector);

}  // namespace rekovo
