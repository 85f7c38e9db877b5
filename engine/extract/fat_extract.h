#pragma once

#include "engine/extract/extract_result.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class OutputSink;

// Writes the content of a found FAT file: along its cluster chain when the
// chain fits the size, otherwise from the clusters that follow its first one
// (a deleted file's chain is gone). Written even when stopped: what was
// written until then stands.
ExtractResult ExtractFatFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output);

}  // namespace rekovo
