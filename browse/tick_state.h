#pragma once
// Tick marks of the results browser. A tick lives in ItemNode::ticked; the
// folder tree shows a mark per folder (unticked, partly ticked, ticked) that
// follows its own walks, the list shows ticked or unticked from the node.
// The front end only shows what this class decides.

#include <cstdint>
#include <unordered_map>

#include "engine/item_node.h"

namespace rekovo {

struct RecoveryContext;

enum class ViewMode { AllItems = 0, DeletedOnly = 1 };

// All items: view mode 0, Space in the tree, "Select Item" in both views.
// Deleted view: tick-box clicks and Space in the list in view mode 1.
enum class TickRule { AllItems, DeletedView };

enum class TreeMark : uint8_t { Unticked = 1, Partly = 2, Ticked = 3 };
enum class ListMark : uint8_t { Unticked = 1, Ticked = 4 };

// The rule of a tick-box click or of Space in the list.
TickRule ClickRule(ViewMode view);

// Whether an item is shown in that view.
bool InView(const ItemNode& node, ViewMode view);

// `visit(child)` for each child of `folder` that the view shows, in chain order.
template <typename Visit>
void ForEachChildInView(const ItemNode& folder, ViewMode view, Visit visit) {
    for (ItemNode* c = folder.firstChild; c; c = c->nextSibling)
        if (InView(*c, view)) visit(c);
}

ListMark ListMarkOf(const ItemNode& node);

class TickState {
public:
    explicit TickState(RecoveryContext& ctx) : ctx_(ctx) {}

    // A tree fill: unticks every item, marks the deleted view when it is
    // shown, counts the view's totals (the root is one folder) and zeroes the
    // ticked counters. The root becomes the listed folder.
    void fill(ViewMode view);
    ViewMode view() const { return view_; }

    // The folder whose content the list shows (the current tree item).
    ItemNode* listedFolder() const { return listed_; }
    void setListedFolder(ItemNode* folder) { listed_ = folder; }

    TreeMark treeMark(const ItemNode* folder) const;

    // A click on a row's tick box, Space in the list, "Select Item".
    void toggleListRow(ItemNode* row, TickRule rule);
    // A click on a folder's tick box, Space in the tree.
    void toggleTreeItem(ItemNode* folder, TickRule rule);

    // Save can start exactly when the last recount found something ticked.
    bool saveEnabled() const;

private:
    void setMark(const ItemNode* folder, TreeMark mark);
    void setDescendantMarks(const ItemNode* folder, TreeMark mark);
    void tickWalk(ItemNode* from, TreeMark mark);
    void untickWalk(ItemNode* from);
    void syncTree(ItemNode* row, TreeMark listedMark);
    void recount(TickRule rule);

    RecoveryContext& ctx_;
    ViewMode view_ = ViewMode::AllItems;
    ItemNode* listed_ = nullptr;
    // Folders whose mark is not Unticked.
    std::unordered_map<const ItemNode*, TreeMark> marks_;
};

}  // namespace rekovo
