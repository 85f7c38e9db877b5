#pragma once
// The engine operations the windows start, in one place so that each window
// only says which one it wants.

#include <cstdint>

#include "engine/scan_driver.h"
#include "frontend/frontend.h"

namespace rekovo {

struct RecoveryContext;
class QtFrontend;

// Worker thread: one scan of the opened volume, or of the found drive made
// ready by PrepareFoundDrive.
OperationOutcome RunScanOperation(RecoveryContext& ctx, DriveSource driveSource,
                                  QtFrontend& frontend);

// Worker thread: the lost-drive search of the disk opened for it.
OperationOutcome RunSearchOperation(RecoveryContext& ctx, uint8_t mediaCode, QtFrontend& frontend);

}  // namespace rekovo
