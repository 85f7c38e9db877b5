#pragma once
// A picture file written for its preview. It goes into a private folder of
// the program's own (never a shared temporary folder, which may lie on the
// drive being recovered), after the same destination check as a save, and the
// folder is removed once the picture is loaded.

#include <string>

#include "engine/extract/preview_extract.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

struct PreviewPicture {
    PreviewOutcome outcome = PreviewOutcome::Failed;
    std::string folder;  // the private folder; "" when none is left
    std::string path;    // the file under the name actually written
};

// Where private folders are made: the first existing of $XDG_RUNTIME_DIR,
// /dev/shm (both in memory, so off every disk), $XDG_CACHE_HOME,
// $HOME/.cache and $HOME.
std::string PreviewFolderBase();

// Checks `base` against the source as a save checks its destination, makes a
// private folder (mode 0700) in it, and writes the file into it through the save's extraction,
// stoppable through ctx.keepRunning. Refusals and failures are shown to the user; then nothing is
// left behind.
PreviewPicture ExtractPreviewPicture(RecoveryContext& ctx, const ItemNode& node,
                                     const std::string& base);

// Removes the folder of an extracted picture with its content.
void RemovePreviewPicture(PreviewPicture& picture);

}  // namespace rekovo
