#pragma once
// The scan of the opened drive as the operation window runs it.

#include "engine/scan_driver.h"
#include "shell/operation_window.h"

namespace rekovo {

struct RecoveryContext;

extern const char* const kScanExplanation;

// Scans the drive ctx has open, from DriveSource::Mounted or DriveSource::Found,
// with the deep scan after it as `depth` says; a completed scan says so in a
// box owned by the window.
OperationDescription ScanOperation(RecoveryContext& ctx, DriveSource driveSource,
                                   ScanDepth depth = ScanDepth::Normal);

}  // namespace rekovo
