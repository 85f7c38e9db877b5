#pragma once
// The save report's note of saved deleted files that are not good.

namespace rekovo {

struct RecoveryContext;
struct SaveReport;
struct ItemNode;

// Adds `item` to report.notGood when it is a deleted file whose condition
// is not good.
void NoteCondition(const RecoveryContext& ctx, SaveReport& report, const ItemNode& item);

}  // namespace rekovo
