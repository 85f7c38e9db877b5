#pragma once
// Depth-first visit of a found-item tree, children in chain order. Iterative:
// trees can be far deeper than the stack.

#include <cstddef>
#include <vector>

#include "engine/item_node.h"

namespace rekovo {

// Calls visit(node, depth) for every item below `root` (depth 0 for the
// root's children); visit returns whether to go into the node's children.
template <class Node, class Visit>
void ForEachItem(Node* root, Visit visit) {
    if (!root) return;
    std::vector<Node*> next{root->firstChild};
    while (!next.empty()) {
        Node* node = next.back();
        if (!node) {
            next.pop_back();
            continue;
        }
        next.back() = node->nextSibling;
        if (visit(node, next.size() - 1) && node->firstChild) next.push_back(node->firstChild);
    }
}

}  // namespace rekovo
