#pragma once
// The content of a compressed NTFS data attribute, unit by unit.

#include <cstdint>

#include "engine/ntfs/run_list.h"

namespace rekovo {

class OutputSink;
struct ItemNode;
struct RecoveryContext;

// Largest compression unit accepted; NTFS itself uses 16 clusters of 4 KiB.
constexpr uint64_t kMaxCompressionUnitBytes = 4u << 20;

// Writes the units of `runs` to `sink`, adding to ctx.currentFileBytes.
// Returns keepRunning. Throws AbortException on a failed read or write.
int WriteCompressedRuns(RecoveryContext& ctx, const ItemNode& node, OutputSink& sink,
                        const RunList& runs, uint16_t exponent);

}  // namespace rekovo
