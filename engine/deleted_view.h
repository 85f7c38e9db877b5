#pragma once
// The deleted-items view: deleted items and every folder above one.

namespace rekovo {

struct ItemNode;

// Sets deletedMark on every item below `root` that is deleted or has a
// deleted descendant, and on the root when any is; clears it elsewhere.
void MarkDeletedItems(ItemNode* root);

}  // namespace rekovo
