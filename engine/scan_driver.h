#pragma once
// The one entry into the scan engine.

#include <cstdint>

namespace rekovo {

struct RecoveryContext;
class Frontend;

// Where the drive came from: a lost drive found by the search, or a volume
// opened directly (mounted drive, partition device or volume image).
enum DriveSource : int { DRIVE_FOUND = 0, DRIVE_MOUNTED = 1 };

// Builds the found-item tree of the opened, loaded volume. Progress goes to
// `dialog` (may be null). Returns 1 when the scan ran to its end, 0 when it
// was stopped.
uint32_t RunScan(RecoveryContext& ctx, int driveSource, Frontend* dialog);

}  // namespace rekovo
