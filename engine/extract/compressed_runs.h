#pragma once
// The content of a compressed NTFS data attribute, unit by unit.

#include <cstdint>

#include "engine/extract/content_writer.h"
#include "engine/extract/extract_result.h"
#include "engine/ntfs/run_list.h"

namespace rekovo {

class OutputSink;
struct ItemNode;
struct RecoveryContext;

// Largest compression unit accepted; NTFS itself uses 16 clusters of 4 KiB.
constexpr uint64_t kMaxCompressionUnitBytes = 4u << 20;

// Writes the units of `runs` to `sink` up to the file's size, adding to
// ctx.currentFileBytes; bytes past `initialized` are zeros. A run without
// clusters stands for as many units of zeros as it covers. Throws
// AbortException on a failed read or write.
ExtractResult WriteCompressedRuns(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                                  const RunList& runs, uint16_t exponent, uint64_t initialized);

}  // namespace rekovo
