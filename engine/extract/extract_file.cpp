#include "engine/extract/extract_file.h"

#include "engine/context/recovery_context.h"
#include "engine/extract/fat_extract.h"
#include "engine/extract/ntfs_extract.h"

namespace rekovo {

int ExtractFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output) {
    if (ctx.volume.kind == KIND_NONE || ctx.volume.kind == KIND_NTFS)
        return ExtractNtfsFile(ctx, node, output);
    return ExtractFatFile(ctx, node, output);
}

}  // namespace rekovo
