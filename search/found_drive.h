#pragma once
// Making a lost drive of the last search the volume to scan.

#include <cstddef>

namespace rekovo {

struct RecoveryContext;

extern const char* const kCorruptFoundDriveText;

// Copies found drive `index` into ctx.volume (the searched disk stays open)
// and, on NTFS, builds the $MFT's run list. Tells the user and returns false
// when the drive cannot be processed. The caller then scans with DriveSource::Found.
bool PrepareFoundDrive(RecoveryContext& ctx, size_t index);

}  // namespace rekovo
