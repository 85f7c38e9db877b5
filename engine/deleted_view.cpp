#include "engine/deleted_view.h"

#include <vector>

#include "engine/item_node.h"

namespace rekovo {

void MarkDeletedItems(ItemNode* root) {
    if (!root) return;
    root->deletedMark = 0;
    std::vector<ItemNode*> pending{root};
    while (!pending.empty()) {
        ItemNode* folder = pending.back();
        pending.pop_back();
        for (ItemNode* child = folder->firstChild; child; child = child->nextSibling) {
            child->deletedMark = 0;
            if (child->firstChild) pending.push_back(child);
        }
    }
    pending.push_back(root);
    while (!pending.empty()) {
        ItemNode* folder = pending.back();
        pending.pop_back();
        for (ItemNode* child = folder->firstChild; child; child = child->nextSibling) {
            if (child->firstChild) pending.push_back(child);
            if (child->isPresent()) continue;
            // Marking stops at the first ancestor already marked.
            for (ItemNode* n = child; n && !n->deletedMark; n = n->parent) n->deletedMark = 1;
        }
    }
}

}  // namespace rekovo
