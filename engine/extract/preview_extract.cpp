/*
 * Reads a found file into memory, bounded twice: by the size test before anything is read, and by
 * a sink that keeps no bytes past the file's size. RunPreviewOperation turns the operation's
 * outcome into a preview's and leaves the written count in ctx at 0.
 */
#include "engine/extract/preview_extract.h"

#include <algorithm>
#include <new>

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/item_node.h"

namespace rekovo {

// Bytes over the limit are dropped but reported as written, since an error value would make
// WriteOutput throw. With room for 100, a write of 512 passes on 100 and later writes pass on
// nothing.
int CappedOutputSink::write(const void* data, size_t count) {
    size_t kept = static_cast<size_t>(std::min<uint64_t>(room_, count));
    room_ -= kept;
    return kept == 0 ? 0 : inner_.write(data, kept);
}

bool FitsPreview(const ItemNode& node) {
    return node.size <= kPreviewLimit;
}

PreviewOutcome RunPreviewOperation(RecoveryContext& ctx, const std::function<void()>& extract) {
    ctx.currentFileBytes = 0;
    OperationOutcome outcome = RunOperation(ctx, extract);
    EndOperation(ctx);
    ctx.currentFileBytes = 0;
    switch (outcome) {
        case OperationOutcome::Completed:
            return PreviewOutcome::Ready;
        case OperationOutcome::Stopped:
            return PreviewOutcome::Stopped;
        case OperationOutcome::EndedByError:
            break;
    }
    return PreviewOutcome::Failed;
}

HexPreview PrepareHexPreview(RecoveryContext& ctx, const ItemNode& node) {
    HexPreview preview;
    if (!FitsPreview(node)) {
        preview.outcome = PreviewOutcome::TooLarge;
        return preview;
    }
    BufferOutputSink buffer;
    try {
        // Reserved up front, so that a lack of memory for the file shows as TooLarge before the
        // operation starts.
        buffer.bytes.reserve(static_cast<size_t>(node.size));
    } catch (const std::bad_alloc&) {
        preview.outcome = PreviewOutcome::TooLarge;
        return preview;
    }
    // Never more than the file: a last compression unit may run past its end.
    CappedOutputSink sink(buffer, node.size);
    preview.outcome = RunPreviewOperation(ctx, [&] { ExtractFile(ctx, node, sink); });
    // After a stop or an error the buffer may hold part of the file, which is not handed on.
    if (preview.outcome == PreviewOutcome::Ready) preview.bytes = std::move(buffer.bytes);
    return preview;
}

}  // namespace rekovo
