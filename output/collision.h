#pragma once
// What happens when an output item's name is taken in its folder.

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Decides for a creation of ctx.currentOutputName that failed with EEXIST:
// true to retry with ctx.currentOutputName (possibly changed), false to skip
// the item. Under "Rename All" the item's key is put in front of the name;
// otherwise the user is asked unless "Skip All" was chosen. A name that would
// not fit the destination is shortened as FitOutputName does.
bool ResolveCollision(RecoveryContext& ctx, const ItemNode& item, int errorCode);

}  // namespace rekovo
