/*
 * Sets ticks on the item tree and sums up what is ticked. SelectItems walks the tree and hands
 * each match to TickSubtree and TickAncestors. None of these touches the context's counters, so
 * CountTicked has to run after the last change. Under the deleted rule deletedMark must be up to
 * date first, because SetSubtree and SelectItems skip an item without it together with everything
 * below it.
 */
#include "browse/selection.h"

#include "browse/pattern_match.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/item_path.h"
#include "engine/item_walk.h"

namespace rekovo {
namespace {

bool InView(const ItemNode& node, bool deletedRule) {
    return !deletedRule || node.deletedMark;
}

// A stream (mostly download marks) and a file whose record holds another
// one now (nothing to save) are chosen only by themselves: ticking their
// folder leaves them, and a stream is matched only by a pattern with ':'.
bool TickReaches(const ItemNode& node, uint8_t value) {
    return value == 0 || (!node.isStream() && !node.isOverwritten());
}

bool MatchesAny(const std::vector<std::u16string>& patterns, const ItemNode& node,
                const std::u16string& path) {
    for (const std::u16string& pattern : patterns)
        if ((!node.isStream() || pattern.find(u':') != std::u16string::npos) &&
            MatchesPattern(pattern, path, true))
            return true;
    return false;
}

}  // namespace

void SetSubtree(ItemNode* node, uint8_t value, bool deletedRule) {
    ForEachItem(node, [value, deletedRule](ItemNode* item, size_t) {
        if (!InView(*item, deletedRule)) return false;
        // An item the tick passes over is still entered, so the items below it are reached. The
        // start node is not set here; callers do that.
        if (TickReaches(*item, value)) item->ticked = value;
        return true;
    });
}

void TickSubtree(ItemNode* node, bool deletedRule) {
    SetSubtree(node, 1, deletedRule);
}

// Ticks up to the root whatever the deleted rule says, since CountTicked goes below ticked items
// only.
void TickAncestors(ItemNode* node) {
    for (; node; node = node->parent) node->ticked = 1;
}

size_t SelectItems(RecoveryContext& ctx, const std::vector<std::u16string>& patterns,
                   bool deletedRule) {
    if (!ctx.rootItem) return 0;
    if (patterns.empty()) {
        ctx.rootItem->ticked = 1;
        TickSubtree(ctx.rootItem, deletedRule);
        return 1;
    }
    size_t matched = 0;
    ItemPathBuilder<std::u16string, AppendListedName> paths;
    ForEachItem(ctx.rootItem, [&](ItemNode* node, size_t depth) {
        if (!InView(*node, deletedRule)) return false;
        // Built for items already ticked too, because the paths below reuse it.
        const std::u16string& path = paths.at(*node, depth);
        // What is already ticked is not counted: a match on a folder of three plain files in the
        // view ticks all three and adds 1, not 4.
        if (!node->ticked && MatchesAny(patterns, *node, path)) {
            ++matched;
            node->ticked = 1;
            TickSubtree(node, deletedRule);
            TickAncestors(node->parent);
        }
        return true;
    });
    return matched;
}

void CountTicked(RecoveryContext& ctx, bool deletedRule) {
    ctx.tickedFolderCount = 0;
    ctx.tickedFileCount = 0;
    ctx.tickedBytes = 0;
    ItemNode* root = ctx.rootItem;
    if (!root || !root->ticked || !InView(*root, deletedRule)) return;
    ++ctx.tickedFolderCount;
    // Below a counted folder every ticked item counts.
    ForEachItem(root, [&ctx](ItemNode* item, size_t) {
        // An unticked item ends the branch; the deleted rule is asked of the root alone.
        if (!item->ticked) return false;
        if (item->isFolder()) {
            ++ctx.tickedFolderCount;
        } else {
            ++ctx.tickedFileCount;
            ctx.tickedBytes += item->size;
        }
        return true;
    });
}

}  // namespace rekovo
