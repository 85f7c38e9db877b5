#pragma once

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class OutputSink;

// Writes a found file's content by the volume's kind. Returns the extraction's
// result: 1 done, 0 when the file's record could not be used (NTFS) or a stop
// was requested.
int ExtractFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output);

}  // namespace rekovo
