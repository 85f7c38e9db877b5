#pragma once
// The lost-partition search: reads a whole disk and keeps the FAT16, FAT32
// and NTFS boot sectors that a second trace confirms (a backup boot sector,
// or a file allocation table where the boot sector puts one), and the exFAT
// boot regions whose checksum holds.

#include <cstdint>
#include <span>

#include "frontend/frontend.h"

namespace rekovo {

struct RecoveryContext;
class Frontend;

// Sectors in one progress step: progress is reported once per step.
constexpr uint64_t kSearchBlockSectors = 128;

// Media codes a found drive carries from its disk.
constexpr uint8_t kMediaRemovable = 0;
constexpr uint8_t kMediaFixed = 12;

// What the first bytes of a sector say about it starting a FAT: 1 for a
// FAT16 table, 2 for a FAT32 table, 0 for neither (also for fewer bytes
// than the marks take).
uint8_t FatStartKind(std::span<const uint8_t> sector);

// Searches the open disk (ctx.volume.totalSectors sectors of
// ctx.volume.bytesPerSector bytes) as one operation and replaces
// ctx.foundDrives with the confirmed drives, each tagged with `mediaCode`.
// Progress goes to the context's front end. However the reading ended
// (completed, stopped, or ended by a read error), what was read is confirmed
// and listed; ctx.searchStopped says whether the user stopped it.
OperationOutcome SearchLostDrives(RecoveryContext& ctx, uint8_t mediaCode);

void FreeFoundDrives(RecoveryContext& ctx);

}  // namespace rekovo
