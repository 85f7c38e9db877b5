#pragma once
// Reading exFAT folders into the found-item tree.

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Reads the entry sets of one folder into child nodes of `folder`: in-use
// sets as existing items, deleted sets (in-use bits clear) as deleted items
// with their whole names; every child of a deleted folder is deleted.
// Volume labels, bitmaps, up-case tables and damaged sets are no items.
// Returns whether any of the folder's clusters could be located.
bool ReadExfatFolder(RecoveryContext& ctx, ItemNode* folder);

// Reads the root folder and, depth first, every folder below it, deleted
// ones too, until the end or a stop (the walk of WalkFolders).
void WalkExfatFolders(RecoveryContext& ctx);

}  // namespace rekovo
