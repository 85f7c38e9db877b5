/*
 * Cuts each piece of content against two limits measured from ctx.currentFileBytes. WriteOutput
 * and SkipOutput advance that count, so callers pass pieces in file order and keep no offset of
 * their own.
 */
#include "engine/extract/content_writer.h"

#include <algorithm>

#include "engine/context/recovery_context.h"
#include "engine/extract/output_sink.h"

namespace rekovo {

size_t InitializedPart(const RecoveryContext& ctx, const ContentLimits& limits, size_t count) {
    uint64_t at = ctx.currentFileBytes;
    if (at >= limits.initialized) return 0;
    return static_cast<size_t>(std::min<uint64_t>(count, limits.initialized - at));
}

void WriteContent(RecoveryContext& ctx, OutputSink& sink, const ContentLimits& limits,
                  uint8_t* buffer, size_t count) {
    uint64_t at = ctx.currentFileBytes;
    if (at >= limits.size) return;
    count = static_cast<size_t>(std::min<uint64_t>(count, limits.size - at));
    // Worked out before WriteOutput moves the count. With size 100, initialised size 60 and 50
    // bytes written, a piece of 80 is cut to 50: 10 from the buffer, then 40 zeros.
    size_t valid = InitializedPart(ctx, limits, count);
    WriteOutput(ctx, sink, buffer, valid);
    SkipOutput(ctx, sink, count - valid);
}

void WriteZeros(RecoveryContext& ctx, OutputSink& sink, const ContentLimits& limits,
                uint64_t count) {
    uint64_t at = ctx.currentFileBytes;
    if (at >= limits.size) return;
    SkipOutput(ctx, sink, std::min<uint64_t>(count, limits.size - at));
}

}  // namespace rekovo
