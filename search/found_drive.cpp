/*
 * Makes one drive from the last search the context's current volume and prepares what a scan of it
 * needs, along with its file system and size texts.
 */
#include "search/found_drive.h"

#include "engine/context/recovery_context.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/volume_kind_name.h"
#include "frontend/frontend.h"
#include "search/logical_drives.h"
#include "search/size_text.h"

namespace rekovo {

const char* const kCorruptFoundDriveText =
    "Logical drive is severely corrupted, unable\nto process drive. Please contact support.";

bool PrepareFoundDrive(RecoveryContext& ctx, size_t index) {
    if (index >= ctx.foundDrives.size()) return false;
    // Set before LoadMftRunList, which gets only the context. If that fails, this volume stays in
    // ctx while both texts keep their old values.
    ctx.volume = ctx.foundDrives[index];
    if (ctx.volume.kind == VolumeKind::Ntfs && !LoadMftRunList(ctx)) {
        ctx.frontend->message(kCorruptFoundDriveText, "Error", Icon::Error, Buttons::Ok);
        return false;
    }
    ctx.fileSystemText = KindName(ctx.volume.kind);
    ctx.sizeText = FoundDriveSizeText(ctx.volume.totalSectors * ctx.volume.bytesPerSector);
    return true;
}

}  // namespace rekovo
