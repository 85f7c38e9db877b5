#include "shell/engine_calls.h"

#include "cli/open_source.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "search/lost_partition_search.h"
#include "shell/qt_frontend.h"

namespace rekovo {

bool OpenVolumeForScan(RecoveryContext& ctx, const std::string& path, std::string& reason) {
    return cli::OpenVolume(ctx, path, reason);
}

OperationOutcome RunScanOperation(RecoveryContext& ctx, DriveSource driveSource,
                                  QtFrontend& frontend) {
    return RunScan(ctx, driveSource, &frontend);
}

OperationOutcome RunSearchOperation(RecoveryContext& ctx, uint8_t mediaCode, QtFrontend& frontend) {
    return RunOperation(ctx, [&] { SearchLostDrives(ctx, &frontend, mediaCode); });
}

}  // namespace rekovo
