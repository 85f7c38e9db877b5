#pragma once
// Creating one output folder or file in the save cursor's folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Called after each attempt to create a folder, whatever its outcome.
using FolderAttemptHook = std::function<void(RecoveryContext&)>;

// The size of the item saved as ctx.currentOutputName in the cursor's
// folder, when the file there does not hold it (a staged file emptied once
// it is archived); nothing to take the file's own size.
using SavedSizeLookup = std::function<std::optional<uint64_t>(const RecoveryContext&)>;

// What became of one item's creation.
struct CreateResult {
    enum class Kind { Created, LeftOut, NotSaved };
    Kind kind = Kind::Created;
    std::string reason;      // NotSaved, and LeftOut of a differing file: why, for the user
    bool shortened = false;  // the name was cut to fit the destination
    // Created: a folder of that name was there already and is used as it is.
    bool existingFolder = false;
    // Created under another name than the item's, chosen by the collision
    // policy; `firstName` is the name that was taken.
    bool renamed = false;
    std::string firstName;
    // The first name tried was taken by a file of another size than the
    // item's (a file an earlier save left cut short, or another file); it
    // is kept as it is.
    bool differingFile = false;
    uint64_t existingBytes = 0;
};

// Creates the folder, or the file (open for writing in ctx.currentOutputFile),
// named ctx.currentOutputName := the item's safe name, shortened to fit, in
// ctx.workingFolder. A folder that is there already is used, so what an
// earlier save left out inside it is saved now: collisions are between
// files, and go through the collision policy. LeftOut: a collision the
// policy skips; its `reason` is set when the file kept there has another
// size than the item (it may be cut short by an earlier save), which is not
// a saved item. NotSaved: the creation failed in a way that skips only this
// item (path not found, name too long). Any other failure shows the
// system's text, naming the path, in an "Error" box and throws
// AbortException.
CreateResult CreateOutputItem(RecoveryContext& ctx, const ItemNode& item,
                              const FolderAttemptHook& afterFolderAttempt = nullptr,
                              const SavedSizeLookup& savedSize = nullptr);

// The full path of ctx.currentOutputName in the cursor's folder, for messages.
std::string OutputPath(const RecoveryContext& ctx);

}  // namespace rekovo
