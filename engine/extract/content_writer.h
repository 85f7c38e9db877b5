#pragma once
// Writing a non-resident data stream's bytes: what lies past the file's size
// is not written, and what lies past the initialised size is zeros whatever
// the clusters hold.

#include <cstddef>
#include <cstdint>

namespace rekovo {

class OutputSink;
struct RecoveryContext;

// Where a data stream's content ends.
struct ContentLimits {
    uint64_t size = 0;         // the file's size
    uint64_t initialized = 0;  // bytes from here on read as zeros
};

// Bytes of `count` starting at ctx.currentFileBytes that lie below the
// initialised size (the rest are zeros without reading).
size_t InitializedPart(const RecoveryContext& ctx, const ContentLimits& limits, size_t count);

// Writes `buffer` as the file's bytes from ctx.currentFileBytes on: cut at
// the size, bytes past the initialised size zeros (a hole where the sink
// leaves holes). Throws AbortException on a failed write.
void WriteContent(RecoveryContext& ctx, OutputSink& sink, const ContentLimits& limits,
                  uint8_t* buffer, size_t count);

// `count` zero bytes from ctx.currentFileBytes on, cut at the size: data
// without clusters on disk, a hole where the sink leaves holes.
void WriteZeros(RecoveryContext& ctx, OutputSink& sink, const ContentLimits& limits,
                uint64_t count);

}  // namespace rekovo
