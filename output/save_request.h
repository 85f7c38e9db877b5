#pragma once
// A save as a front end asks for it, in one call: which items, which file
// types to leave out, where to, loose or compressed. The steps run in the
// one order every front end needs: the deleted view, the selection, the
// ticked totals, the exclusions, the destination, the save job.

#include <string>
#include <vector>

#include "output/save_engine.h"

namespace rekovo {

struct RecoveryContext;

struct SaveOptions {
    // Into the user's folder, or staged in a burn's cache.
    SaveMode mode = SAVE_TO_FOLDER;
    // An existing folder (MakeDestinationFolder); for a burn, the cache drive.
    std::string destination;
    // The deleted-items view: only deleted items and the folders that lead
    // to them are chosen and saved.
    bool deletedView = false;
    // The ticks and their totals as a results window left them, instead of
    // `select`.
    bool keepTicks = false;
    // Paths below the root or patterns (case folded); none: the whole view.
    std::vector<std::u16string> select;
    // File types to leave out, added to those already chosen; ".jpg" names
    // the same type as "jpg", and a type is listed once.
    std::vector<std::u16string> excludedTypes;
    bool compress = false;
    // Deleted files now wholly overwritten are left unticked.
    bool skipOverwritten = false;
    // For a burn: the burning kit's index of the device to burn to.
    int burnDevice = 0;
};

// What a save request came to: nothing matched the selection (nothing was
// written), or the save job ran with this result.
struct SaveRequestResult {
    bool nothingSelected = false;
    SaveResult result = SaveResult::Failed;
};

// "" when `path` can take a save from `sourcePath`; otherwise the reason,
// naming the path. Looks only at what exists (the nearest existing folder
// of a path still to be made), so it writes nothing: a destination on the
// source (CheckDestination), one that is not a folder, and one that cannot
// be written (a read-only file system, no right to write) are refused.
// Front ends ask before a long scan, so the user hears it at once.
std::string DestinationRefusal(const std::string& path, const std::string& sourcePath);

// Makes `path` and its missing parents, as mkdir -p, once DestinationRefusal
// has nothing against it; true with its full path in `folder`, or false
// with the reason in `error`.
bool MakeDestinationFolder(const std::string& path, const std::string& sourcePath,
                           std::string& folder, std::string& error);

// Ticks the items of the scanned tree as `options` say, counts the ticked
// totals, adds the exclusions and sets the compression; false when nothing
// matched the selection.
bool ChooseSaveItems(RecoveryContext& ctx, const SaveOptions& options);

// Chooses the items of the scanned tree as `options` say and saves them as
// one operation (RunSaveJob), reporting through the context's front end.
SaveRequestResult SaveWithOptions(RecoveryContext& ctx, const SaveOptions& options);

}  // namespace rekovo
