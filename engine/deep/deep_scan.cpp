#include "engine/deep/deep_scan.h"

#include "disk/read_only_open.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/deep/carve_pass.h"
#include "engine/deep/claimed_clusters.h"
#include "engine/deep/cluster_space.h"
#include "engine/deep/deep_progress.h"
#include "engine/deep/lost_exfat_folders.h"
#include "engine/deep/lost_fat_folders.h"
#include "engine/deep/lost_ntfs_records.h"
#include "engine/deep/unclaimed_runs.h"
#include "engine/item_tree.h"
#include "engine/open_volume.h"

namespace rekovo {
namespace {

// Lost folders are found by what their kind leaves in a cluster: FAT's "."
// and ".." entries, exFAT's checked entry sets, NTFS's FILE records.
void FindLostFolders(RecoveryContext& ctx, const ClusterSpace& space, ClusterSet& claimed,
                     DeepProgress& progress) {
    switch (ctx.volume.kind) {
        case VolumeKind::None:
            return;
        case VolumeKind::Exfat:
            FindLostExfatFolders(ctx, space, claimed, progress);
            return;
        case VolumeKind::Ntfs:
            FindLostNtfsRecords(ctx, space, claimed, progress);
            return;
        default:
            FindLostFatFolders(ctx, space, claimed, progress);
    }
}

}  // namespace

void DeepScanOpenedDrive(RecoveryContext& ctx) {
    if (!ctx.rootItem) return;
    const ClusterSpace space = VolumeClusterSpace(ctx);
    if (space.count == 0) return;
    ClusterSet claimed = ClaimedClusters(ctx, space);
    const uint64_t unclaimed = UnclaimedCount(space, claimed);
    const bool findsFolders = ctx.volume.kind != VolumeKind::None;
    // Folder starts are looked for in every unclaimed cluster, then what is
    // still unclaimed is read again for content.
    DeepProgress progress(ctx, findsFolders ? 2 * unclaimed : unclaimed);
    if (findsFolders) {
        FindLostFolders(ctx, space, claimed, progress);
        if (ctx.operationFailed || !ctx.running()) return;
        progress.setTotal(unclaimed + UnclaimedCount(space, claimed));
    }
    CarveUnclaimedClusters(ctx, space, claimed, progress);
    if (!ctx.operationFailed && ctx.running()) progress.finish();
}

OperationOutcome RunDeepScan(RecoveryContext& ctx) {
    return RunOperation(ctx, [&] { DeepScanOpenedDrive(ctx); });
}

bool OpenWholeDevice(RecoveryContext& ctx, const std::string& path, std::string& problem) {
    FreeItemTree(ctx);
    ctx.partitionName = path;
    ReadOnlyOpen opened = OpenReadOnly(path);
    if (!opened.device) {
        problem = OpenProblemText(path, opened);
        return false;
    }
    ctx.deviceHandle = std::move(opened.device);
    ctx.sourcePath = path;
    // Reads address the device in its own sectors; an image's are 512 bytes.
    const uint32_t sector = ctx.deviceHandle->logicalSectorSize();
    ctx.volume.bytesPerSector = static_cast<uint16_t>(IsValidSectorSize(sector) ? sector : 512);
    ctx.volume.totalSectors = ctx.deviceHandle->sizeBytes() / ctx.volume.bytesPerSector;
    CreateFixedNodes(ctx, KEY_UNKNOWN);
    FreeItemIndex(ctx);
    return true;
}

}  // namespace rekovo
