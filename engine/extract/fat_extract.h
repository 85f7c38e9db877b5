#pragma once

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class OutputSink;

// Writes the content of a found FAT file: along its cluster chain when the
// chain fits the size, otherwise from the clusters that follow its first one
// (a deleted file's chain is gone). Returns 1.
int ExtractFatFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output);

}  // namespace rekovo
