#pragma once
// The one entry into the scan engine.

#include <cstdint>

#include "frontend/frontend.h"

namespace rekovo {

struct RecoveryContext;

// Where the drive came from: a lost drive found by the search, or a volume
// opened directly (mounted drive, partition device or volume image).
enum class DriveSource { Found, Mounted };

// Builds the found-item tree of the opened, loaded volume as one operation.
// Progress goes to the context's front end. The outcome says whether the scan
// ran to its end, was stopped, or was ended by a read error (what was found
// until then stays in the tree). ctx.scanFacts tells afterwards how partial
// the tree is.
OperationOutcome RunScan(RecoveryContext& ctx, DriveSource driveSource);

}  // namespace rekovo
