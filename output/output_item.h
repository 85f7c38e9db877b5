#pragma once
// Creating one output folder or file in the save cursor's folder.

#include <functional>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Called after each attempt to create a folder, whatever its outcome.
using FolderAttemptHook = std::function<void(RecoveryContext&)>;

// Creates the folder, or the file (open for writing in ctx.currentOutputFile),
// named ctx.currentOutputName := the item's safe name, in ctx.workingFolder.
// Returns 1 when created, 0 when skipped (path not found, name too long, or a
// collision the policy skips). Any other failure shows the system's text in
// an "Error" box and throws AbortException.
int CreateOutputItem(RecoveryContext& ctx, const ItemNode& item,
                     const FolderAttemptHook& afterFolderAttempt = nullptr);

}  // namespace rekovo
