#pragma once
// Writing the ticked items of the found-item tree into a folder, loose or as
// ZIP archives.

#include <cstdint>
#include <string>

namespace rekovo {

struct RecoveryContext;

// What a save came to.
enum class SaveResult {
    Stopped,     // the user stopped it
    Completed,   // ran to its end
    Failed,      // refused, or ended early by an error the user was shown
    Incomplete,  // ran to its end, but an item was not saved or is incomplete
};

// Where the save writes: the user's folder, or the cache folder of a burn.
enum SaveMode : uint32_t { SAVE_TO_FOLDER = 0, SAVE_TO_BURN_CACHE = 1 };

// Saves every ticked item below the root into ctx.destinationFolder, as
// ZIP archives when ctx.compressOutput is set. Refuses, before anything is
// written, a destination that lies on the source. Hands the front end the
// save's report at its end, whatever the outcome.
SaveResult SaveTickedItems(RecoveryContext& ctx, uint32_t mode);

void SetDestination(RecoveryContext& ctx, const std::string& path);

}  // namespace rekovo
