#pragma once

#include "engine/extract/extract_result.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class OutputSink;

// Writes the content of a found exFAT file: from its consecutive clusters or
// along its FAT chain (see ExfatContentRuns), zeros past its valid data
// length. A deleted file whose chain is gone and whose clusters run into
// another file's is written only up to there, so it is saved short. Written
// even when stopped: what was written until then stands.
ExtractResult ExtractExfatFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output);

}  // namespace rekovo
