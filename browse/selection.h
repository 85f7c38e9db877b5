#pragma once
// Ticking items as the results browser does, for front ends that choose by
// pattern: a ticked folder ticks its subtree, its ancestors become ticked.
// The deleted-view rule reaches only items of the deleted view.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Gives every descendant of `node` ticked = value (a stream or an
// overwritten file only when unticking: they are ticked one by one or by a
// pattern, for a stream one holding ':'); under the deleted-view
// rule only items of the deleted view, going only into its folders.
void SetSubtree(ItemNode* node, uint8_t value, bool deletedRule);
void TickSubtree(ItemNode* node, bool deletedRule);
void TickAncestors(ItemNode* node);

// Ticks the item at every path below the root that matches one of
// `patterns` (case folded), with its subtree and ancestors. Paths are as the
// command line lists them (ListedPath): a '/' in a name, a control or a lone
// surrogate is escaped, so that a pattern matches each the same way;
// with no pattern, ticks the root and all of the view. Returns how many
// items matched.
size_t SelectItems(RecoveryContext& ctx, const std::vector<std::u16string>& patterns,
                   bool deletedRule);

// Recounts tickedFolderCount, tickedFileCount and tickedBytes; the root
// counts as a folder.
void CountTicked(RecoveryContext& ctx, bool deletedRule);

}  // namespace rekovo
