/*
 * Passes a scan or a lost-drive search to the engine together with the caller's frontend and
 * returns the engine's outcome.
 */
#include "shell/engine_calls.h"

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "search/lost_partition_search.h"
#include "shell/qt_frontend.h"

namespace rekovo {

OperationOutcome RunScanOperation(RecoveryContext& ctx, DriveSource driveSource,
                                  QtFrontend& frontend) {
    return RunScan(ctx, driveSource, &frontend);
}

OperationOutcome RunSearchOperation(RecoveryContext& ctx, uint8_t mediaCode, QtFrontend& frontend) {
    // SearchLostDrives runs inside RunOperation, which supplies the outcome returned here.
    return RunOperation(ctx, [&] { SearchLostDrives(ctx, &frontend, mediaCode); });
}

}  // namespace rekovo
