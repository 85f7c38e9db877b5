/*
 * Builds the description of a drive scan for the operation window. The texts are filled in from
 * the context at once, while the scan itself sits in a closure that reports its success through
 * the context's frontend and returns its outcome.
 */
#include "shell/scan_operation.h"

#include "engine/context/recovery_context.h"
#include "frontend/frontend.h"

namespace rekovo {

const char* const kScanExplanation =
    "Please wait, disk scanning may take several seconds to few hours. Estimated scan time depends "
    "upon type of scan selected and media (size, speed and physical condition of storage media). "
    "\n\nAt any instance you can press [STOP] button to stop the scan.";

OperationDescription ScanOperation(RecoveryContext& ctx, DriveSource driveSource, ScanDepth depth) {
    OperationDescription scan;
    scan.stopWord = QStringLiteral("scanning");
    scan.status = QStringLiteral("Scanning is in progress");
    scan.firstDetail = QStringLiteral("Reading file system attributes");
    // The three-argument arg() replaces its markers in one pass, so a partition name that contains
    // "%2" is shown as it is.
    scan.secondDetail =
        QStringLiteral("Selected Partition: %1\n\nFile System: %2\n\nPartition Size: %3")
            .arg(QString::fromStdString(ctx.partitionName),
                 QString::fromStdString(ctx.fileSystemText), QString::fromStdString(ctx.sizeText));
    scan.explanation = QString::fromUtf8(kScanExplanation);
    // On the worker: everything it shows goes through the Frontend.
    if (depth != ScanDepth::Normal)
        scan.firstDetail =
            QStringLiteral("Reading file system attributes, then the free space (deep scan)");
    // The context is captured by reference and must outlive the operation; the two parameters are
    // copied because this function has returned when the work runs.
    scan.work = [&ctx, driveSource, depth] {
        const OperationOutcome outcome = RunScan(ctx, driveSource, depth);
        // Any other outcome skips the full bar (1 of 1) and the box and is only returned.
        if (outcome == OperationOutcome::Completed) {
            ctx.frontend->status("Process completed");
            ctx.frontend->progress(1, 1);
            ctx.frontend->message("Scanning completed", "Information", Icon::Information,
                                  Buttons::Ok);
        }
        return outcome;
    };
    return scan;
}

}  // namespace rekovo
