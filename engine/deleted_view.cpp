#include "engine/deleted_view.h"

#include "engine/item_node.h"
#include "engine/item_walk.h"

namespace rekovo {

// One depth-first pass: an item's ancestors are visited (and cleared) before
// it, so marking up from a deleted item can stop at the first marked one.
void MarkDeletedItems(ItemNode* root) {
    if (!root) return;
    root->deletedMark = false;
    ForEachItem(root, [](ItemNode* node, size_t) {
        node->deletedMark = false;
        if (!node->isPresent())
            for (ItemNode* n = node; n && !n->deletedMark; n = n->parent) n->deletedMark = true;
        return true;
    });
}

}  // namespace rekovo
