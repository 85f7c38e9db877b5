#pragma once
// Creating one output folder or file in the save cursor's folder.

#include <functional>
#include <string>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Called after each attempt to create a folder, whatever its outcome.
using FolderAttemptHook = std::function<void(RecoveryContext&)>;

// What became of one item's creation.
struct CreateResult {
    enum class Kind { Created, LeftOut, NotSaved };
    Kind kind = Kind::Created;
    std::string reason;      // NotSaved: why, for the user
    bool shortened = false;  // the name was cut to fit the destination
};

// Creates the folder, or the file (open for writing in ctx.currentOutputFile),
// named ctx.currentOutputName := the item's safe name, shortened to fit, in
// ctx.workingFolder. LeftOut: a collision the policy skips; NotSaved: the
// creation failed in a way that skips only this item (path not found, name
// too long). Any other failure shows the system's text in an "Error" box and
// throws AbortException.
CreateResult CreateOutputItem(RecoveryContext& ctx, const ItemNode& item,
                              const FolderAttemptHook& afterFolderAttempt = nullptr);

}  // namespace rekovo
