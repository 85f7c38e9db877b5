#pragma once
// Folders a damaged volume leaves out of reach of the root: two or more
// folders that name each other as parent hang under each other in a ring.

namespace rekovo {

struct RecoveryContext;

// Every indexed folder that cannot reach the root goes under "Lost", each
// ring broken at one folder. Call while the index still exists.
void MoveUnreachableFoldersToLost(RecoveryContext& ctx);

}  // namespace rekovo
