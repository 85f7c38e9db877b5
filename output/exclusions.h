#pragma once
// File types left out of a save: a list of extensions, newest first, that
// serves one save.

#include <string>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

void AddExcludedType(RecoveryContext& ctx, const std::u16string& text);
// 1 when an entry equals `text` exactly (case-sensitive), -1 otherwise.
int FindExcludedType(const RecoveryContext& ctx, const std::u16string& text);
void ClearExcludedTypes(RecoveryContext& ctx);

// Unticks every ticked file, at `first` and its following siblings and below
// ticked folders, whose extension is on the list (ignoring case). Folders
// stay ticked. Each excluded file leaves the ticked totals.
void ApplyExclusions(RecoveryContext& ctx, ItemNode* first);

}  // namespace rekovo
