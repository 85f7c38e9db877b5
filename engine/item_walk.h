#pragma once
// Depth-first visit of a found-item tree, children in chain order. Iterative:
// trees can be far deeper than the stack.

#include <cstddef>
#include <vector>

#include "engine/item_node.h"

namespace rekovo {

// What a walk does after visiting a node.
enum class WalkStep { EnterChildren, SkipChildren, Stop };

// Calls step(node, depth) for every item below `root` (depth 0 for the
// root's children), each item before its children and its children before
// its next sibling; returns the node at which step said Stop, or null.
template <class Node, class Step>
Node* WalkItems(Node* root, Step step) {
    if (!root) return nullptr;
    std::vector<Node*> next{root->firstChild};
    while (!next.empty()) {
        Node* node = next.back();
        if (!node) {
            next.pop_back();
            continue;
        }
        next.back() = node->nextSibling;
        WalkStep what = step(node, next.size() - 1);
        if (what == WalkStep::Stop) return node;
        if (what == WalkStep::EnterChildren && node->firstChild) next.push_back(node->firstChild);
    }
    return nullptr;
}

// Calls visit(node, depth) for every item below `root`; visit returns
// whether to go into the node's children.
template <class Node, class Visit>
void ForEachItem(Node* root, Visit visit) {
    WalkItems(root, [&visit](Node* node, size_t depth) {
        return visit(node, depth) ? WalkStep::EnterChildren : WalkStep::SkipChildren;
    });
}

}  // namespace rekovo
