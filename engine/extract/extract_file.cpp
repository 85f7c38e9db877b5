/*
 * Picks the writer that suits an item and can run it as an operation with byte counts of its own.
 * The writers add to counts kept in ctx, so these are zeroed before each file and copied out
 * afterwards.
 */
#include "engine/extract/extract_file.h"

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/carved_extract.h"
#include "engine/extract/exfat_extract.h"
#include "engine/extract/fat_extract.h"
#include "engine/extract/ntfs_extract.h"

namespace rekovo {

ExtractResult ExtractFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output) {
    if (node.flags & ITEM_CARVED) return ExtractCarvedFile(ctx, node, output);
    // Kind None takes the NTFS way too. FAT is whatever remains, so a new kind needs its own test
    // before the last line.
    if (ctx.volume.kind == VolumeKind::None || ctx.volume.kind == VolumeKind::Ntfs)
        return ExtractNtfsFile(ctx, node, output);
    if (ctx.volume.kind == VolumeKind::Exfat) return ExtractExfatFile(ctx, node, output);
    return ExtractFatFile(ctx, node, output);
}

FileExtraction ExtractFileAsOperation(RecoveryContext& ctx, const ItemNode& node,
                                      OutputSink& output) {
    FileExtraction extraction;
    extraction.outcome = RunOperation(ctx, [&] {
        ctx.currentFileBytes = 0;
        ctx.currentFileUnreadableBytes = 0;
        extraction.result = ExtractFile(ctx, node, output);
    });
    // Copied whatever the outcome, so a stopped file still reports what it wrote. `result` keeps
    // its initial Written when ExtractFile did not return, so look at `outcome` first.
    extraction.bytes = ctx.currentFileBytes;
    extraction.unreadableBytes = ctx.currentFileUnreadableBytes;
    return extraction;
}

}  // namespace rekovo
