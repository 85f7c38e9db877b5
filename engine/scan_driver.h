#pragma once
// The one entry into the scan engine.

#include <cstdint>

#include "frontend/frontend.h"

namespace rekovo {

struct RecoveryContext;

// Where the drive came from: a lost drive found by the search, or a volume
// opened directly (mounted drive, partition device or volume image).
enum class DriveSource { Found, Mounted };

// What the scan runs: the scan alone, the scan and then the deep scan
// (engine/deep), or the deep scan alone (a whole device with no volume,
// opened by OpenWholeDevice).
enum class ScanDepth { Normal, Deep, DeepOnly };

// Builds the found-item tree of the opened, loaded volume as one operation.
// Progress goes to the context's front end. The outcome says whether the scan
// ran to its end, was stopped, or was ended by a read error (what was found
// until then stays in the tree). ctx.scanFacts tells afterwards how partial
// the tree is.
// With ScanDepth::Deep the deep scan follows a completed scan in the same
// operation, so it pauses and stops as one.
OperationOutcome RunScan(RecoveryContext& ctx, DriveSource driveSource,
                         ScanDepth depth = ScanDepth::Normal);

}  // namespace rekovo
