#pragma once
// Opening a volume the user chose (a partition device or a volume image):
// the device read-only, its sector size, and its boot sector or a copy.

#include <cstdint>
#include <optional>
#include <string>

namespace rekovo {

struct RecoveryContext;

enum class OpenStatus {
    Opened,         // ctx.volume is loaded and ready to scan
    CannotOpen,     // see OpenResult::error
    NotRecognised,  // no FAT, exFAT or NTFS boot sector at any sector size
};

struct OpenResult {
    OpenStatus status = OpenStatus::CannotOpen;
    // CannotOpen: the errno value; EISDIR for a folder, ENODATA for an empty file.
    int error = 0;
};

// Releases any earlier scan, opens `path` read-only as ctx.deviceHandle and
// loads its volume. Shows nothing: the caller reports a failure.
OpenResult OpenVolume(RecoveryContext& ctx, const std::string& path);

// Loads the volume on the already opened ctx.deviceHandle, from the boot
// sector ChooseBootSector picks.
OpenStatus LoadOpenedVolume(RecoveryContext& ctx);

struct BootSectorChoice {
    uint32_t sectorSize;
    uint64_t lba;  // 0, or the copy at sector 6 (FAT32), 12 (exFAT) or in the last sector (NTFS)
};

// The sector size and boot sector of the volume on the opened device. A block
// device gives its sector size. An image is read at the size, from 4096 down
// to 512 bytes, that its boot sector declares and checks out at (on FAT, the
// first table lies where the boot sector puts it). The copies are used where
// the primary is not recognised.
std::optional<BootSectorChoice> ChooseBootSector(RecoveryContext& ctx);

// A sector size this program reads: 512 to 4096 bytes, a power of two.
bool IsValidSectorSize(uint32_t bytes);

// The drive page's box for a volume that could not be opened or recognised.
void ShowOpenFailed(RecoveryContext& ctx);

}  // namespace rekovo
