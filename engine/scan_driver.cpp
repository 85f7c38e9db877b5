#include "engine/scan_driver.h"

#include "engine/condition/deleted_file_check.h"
#include "engine/context/abort.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/deep/deep_scan.h"
#include "engine/exfat/exfat_folder.h"
#include "engine/fat/directory_buffer.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/folder_walk.h"
#include "engine/item_tree.h"
#include "engine/ntfs/mft_scan.h"
#include "engine/unreachable_folders.h"

namespace rekovo {
namespace {

constexpr uint32_t kNtfsRootKey = 5;

// A found drive's folder tree may be broken: folders come from the data-area
// search, then the walk names them from their parents' entries.
void ScanFoundFat(RecoveryContext& ctx) {
    FindDirectoryClusters(ctx);
    MoveOrphansToLost(ctx);
    MoveUnreachableFoldersToLost(ctx);
    ctx.filesVisited = 0;
    ctx.filesFound = 0;
    try {
        WalkFolders(ctx, ctx.rootItem, WalkMode::FoundDrive);
    } catch (const AbortException&) {
        // Ends the walk; what was found stays.
    }
    FreeItemIndex(ctx);
}

void ScanVolume(RecoveryContext& ctx, DriveSource driveSource) {
    const VolumeInfo& v = ctx.volume;
    if (v.kind == VolumeKind::None || v.kind == VolumeKind::Ntfs) {
        CreateFixedNodes(ctx, kNtfsRootKey);
        ScanMft(ctx);
    } else {
        CreateFixedNodes(ctx, FatRootKey(v));
        // exFAT has no "." and ".." entries to find folders by: a found drive
        // is walked from its root like a mounted one.
        const bool exfat = v.kind == VolumeKind::Exfat;
        if (driveSource == DriveSource::Found && !exfat) return ScanFoundFat(ctx);
        ctx.filesVisited = 0;
        ctx.filesFound = 0;
        try {
            if (exfat)
                WalkExfatFolders(ctx);
            else
                WalkFolders(ctx, ctx.rootItem, WalkMode::Mounted);
        } catch (const AbortException&) {
            FreeItemIndex(ctx);
            return;
        }
    }
    MoveOrphansToLost(ctx);
    // Folders of a damaged volume can name each other as parent: such a ring
    // hangs out of reach of the root until one of them goes under "Lost".
    MoveUnreachableFoldersToLost(ctx);
    FreeItemIndex(ctx);
}

// The allocation is loaded before the scan, as NTFS checks each deleted
// file while its record is read; FAT and exFAT files are checked after it.
// An allocation that cannot be read leaves the conditions unknown, never
// the scan undone.
void ScanWithCondition(RecoveryContext& ctx, DriveSource driveSource) {
    try {
        LoadVolumeAllocation(ctx);
    } catch (const AbortException&) {
        ctx.allocation.reset();
    }
    ScanVolume(ctx, driveSource);
    try {
        CheckDeletedFiles(ctx);
    } catch (const AbortException&) {
        FinishConditionPass(ctx);
    }
}

}  // namespace

OperationOutcome RunScan(RecoveryContext& ctx, DriveSource driveSource, ScanDepth depth) {
    const OperationOutcome outcome = RunOperation(ctx, [&] {
        if (depth != ScanDepth::DeepOnly) ScanWithCondition(ctx, driveSource);
        if (depth != ScanDepth::Normal && ctx.running() && !ctx.operationFailed)
            DeepScanOpenedDrive(ctx);
    });
    ctx.scanFacts = {CutShortOfLoadedVolume(ctx), outcome == OperationOutcome::Stopped};
    return outcome;
}

}  // namespace rekovo
