#pragma once
// The content of a found NTFS file, from its MFT record.

#include <cstddef>
#include <cstdint>

#include "engine/extract/extract_result.h"
#include "engine/ntfs/run_list.h"

namespace rekovo {

class OutputSink;
struct ItemNode;
struct RecoveryContext;

// Writes the item's data stream (the file's unnamed one, or the named one of
// a stream item) to `sink`. Throws AbortException on
// a failed read or write.
ExtractResult ExtractNtfsFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink);

// Writes the item's stream data held by one record (resident, plain or compressed).
// `initialized` is the stream's initialised size: taken from the extent
// that starts at VCN 0, kept for the extents after it.
ExtractResult WriteRecordData(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                              const uint8_t* record, size_t size, uint64_t& initialized);

// Writes the clusters of `runs` up to the file size in pieces of 16
// clusters, adding to ctx.currentFileBytes; runs without clusters on disk,
// and everything past `initialized`, give zeros.
ExtractResult WritePlainRuns(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                             const RunList& runs, uint64_t initialized);

}  // namespace rekovo
