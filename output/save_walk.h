#pragma once
// The walk over the ticked items below one folder, shared by the plain and
// the compressed save; what differs is behind SaveSteps.

#include <cstdint>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

class SaveSteps {
public:
    virtual ~SaveSteps() = default;
    // Creates the output folder or file of one item: 1 created, 0 skipped.
    virtual int create(RecoveryContext& ctx, const ItemNode& item) = 0;
    // A file was written (or cut short when !extracted), stamped and closed;
    // its name is still in ctx.currentOutputName.
    virtual void fileDone(RecoveryContext& ctx, const ItemNode& item, bool extracted) = 0;
};

// Writes the ticked children of `folder`, and below them, in sibling order:
// every ticked item counts for progress, a folder with children becomes the
// cursor while its children are written, a file is filled by extraction and
// stamped. An extraction failure ends the walk of its folder level (the
// parent level goes on). Iterative, so any depth is safe. Returns keepRunning.
uint32_t WalkTickedItems(RecoveryContext& ctx, ItemNode* folder, SaveSteps& steps);

// The plain walk: loose folders and files.
uint32_t SaveFolderPlain(RecoveryContext& ctx, ItemNode* folder);

// Closes the output file if one is open and empties the per-item state.
void CloseCurrentOutput(RecoveryContext& ctx);

}  // namespace rekovo
