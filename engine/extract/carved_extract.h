#pragma once

#include "engine/extract/extract_result.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class OutputSink;

// Writes a carved file: its size in bytes, read in one run from its first
// sector on, whatever the volume's kind (it has no chain or run list).
ExtractResult ExtractCarvedFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output);

}  // namespace rekovo
