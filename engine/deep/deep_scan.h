#pragma once
// The deep scan: run after the normal scan, on the clusters no listed item
// claims. Lost folders come first (their contents claim their clusters),
// then the clusters still unclaimed are searched for files by content.

#include <string>

#include "frontend/frontend.h"

namespace rekovo {

struct RecoveryContext;

// One operation, pausable and stoppable like the scan: progress counts the
// clusters read of those it will read, the status line the items found. What
// was found until a stop or a read error stays in the tree.
OperationOutcome RunDeepScan(RecoveryContext& ctx);

// The same inside an operation that is already running (RunScan's).
void DeepScanOpenedDrive(RecoveryContext& ctx);

// Opens `path` read-only as a whole device with no volume (a disk whose
// partition table and boot sectors are gone), with an empty tree, for the
// deep scan alone. False with the user's text in `problem` when it cannot
// be opened.
bool OpenWholeDevice(RecoveryContext& ctx, const std::string& path, std::string& problem);

}  // namespace rekovo
