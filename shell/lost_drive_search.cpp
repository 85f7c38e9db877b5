/*
 * Describes the lost-partition search as an OperationDescription; the search itself starts only
 * when the description's work is called.
 */
#include "shell/lost_drive_search.h"

#include "search/lost_partition_search.h"

namespace rekovo {

OperationDescription LostDriveSearch(RecoveryContext& ctx, uint8_t mediaCode) {
    OperationDescription search;
    search.look = OperationLook::Small;
    search.title = QStringLiteral("Lost partitions search");
    search.size = QSize(420, 150);
    search.status = QStringLiteral("Searching for lost partitions");
    search.endLine = QStringLiteral("Process completed");
    // ctx is captured by reference and must outlive the description.
    search.work = [&ctx, mediaCode] { return SearchLostDrives(ctx, mediaCode); };
    return search;
}

}  // namespace rekovo
