#pragma once
// Boot-sector recognition and volume geometry.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/volume_info.h"

namespace rekovo {

struct RecoveryContext;

constexpr size_t kBootSectorBytes = 512;

// Each validator reads the first 512 bytes of `sector` and changes nothing;
// fewer than 512 bytes are no boot sector.
bool IsFat16BootSector(std::span<const uint8_t> sector);
bool IsFat32BootSector(std::span<const uint8_t> sector);
bool IsNtfsBootSector(std::span<const uint8_t> sector);

// A FAT boot sector that passes every test of FAT16 but has fewer than 4085
// clusters: FAT12.
bool IsFat12BootSector(std::span<const uint8_t> sector);

// Any of the validators above or the exFAT one (engine/exfat) accepts it.
// An exFAT boot sector is taken only with its boot region's checksum.
bool IsKnownBootSector(std::span<const uint8_t> sector);

// Fills `volume` from a boot sector one of the validators accepted; keeps
// bytesPerSector and partitionStartLba. Returns the kind recognised, or
// VolumeKind::None (volume untouched).
VolumeKind RecogniseBootSector(std::span<const uint8_t> sector, VolumeInfo& volume);

// What reading the opened device's boot sector came to.
enum class VolumeLoad {
    Loaded,
    Unreadable,     // no sector size, or the read failed (the user has been told)
    NotRecognised,  // neither the boot sector nor its backup is FAT, exFAT or NTFS
    NoMftRunList,   // NTFS whose $MFT cannot be located
};

// Reads the boot sector of the opened device (or its backup) and completes
// ctx.volume; on NTFS also loads the $MFT's run list.
VolumeLoad LoadVolume(RecoveryContext& ctx);

}  // namespace rekovo
