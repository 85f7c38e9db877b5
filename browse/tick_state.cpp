/*
 * Keeps two records in step: the tick on each node and the three-state mark of each folder in the
 * tree. fill() resets both and has to run before the first click. A click changes one item,
 * spreads its tick down and the result up to the root, then recounts. The view decides which
 * folders carry marks and which rows are listed, the rule which items a click may flip or spread
 * to.
 */
#include "browse/tick_state.h"

#include "browse/selection.h"
#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/item_node.h"
#include "engine/item_walk.h"

namespace rekovo {
namespace {

bool DeletedRule(TickRule rule) {
    return rule == TickRule::DeletedView;
}

bool CountsFor(const ItemNode& node, TickRule rule) {
    return !DeletedRule(rule) || node.deletedMark;
}

bool AnyChildTicked(const ItemNode& node) {
    for (const ItemNode* c = node.firstChild; c; c = c->nextSibling)
        if (c->ticked) return true;
    return false;
}

bool AnyChildUnticked(const ItemNode& node) {
    for (const ItemNode* c = node.firstChild; c; c = c->nextSibling)
        if (!c->ticked) return true;
    return false;
}

// A folder is ticked while one of its children is.
void RecomputeAncestors(ItemNode* node) {
    for (; node; node = node->parent) node->ticked = AnyChildTicked(*node) ? 1 : 0;
}

}  // namespace

TickRule ClickRule(ViewMode view) {
    return view == ViewMode::DeletedOnly ? TickRule::DeletedView : TickRule::AllItems;
}

bool InView(const ItemNode& node, ViewMode view) {
    return view == ViewMode::AllItems || node.deletedMark;
}

ListMark ListMarkOf(const ItemNode& node) {
    return node.ticked ? ListMark::Ticked : ListMark::Unticked;
}

void TickState::fill(ViewMode view) {
    view_ = view;
    // Keys are node addresses, so an old entry could otherwise show up on a node of a new tree.
    marks_.clear();
    listed_ = ctx_.rootItem;
    ctx_.totalFolderCount = 1;  // the root
    ctx_.totalFileCount = 0;
    ctx_.totalBytes = 0;
    ctx_.tickedFolderCount = 0;
    ctx_.tickedFileCount = 0;
    ctx_.tickedBytes = 0;
    if (!ctx_.rootItem) return;
    ctx_.rootItem->ticked = 0;
    // Comes before the count below, which asks InView for deletedMark.
    if (view == ViewMode::DeletedOnly) MarkDeletedItems(ctx_.rootItem);
    ForEachItem(ctx_.rootItem, [this, view](ItemNode* item, size_t) {
        // Items outside the view are cleared and entered as well, so no hidden tick survives a
        // change of view.
        item->ticked = 0;
        if (InView(*item, view)) {
            if (item->isFolder()) {
                ++ctx_.totalFolderCount;
            } else {
                ++ctx_.totalFileCount;
                ctx_.totalBytes += item->size;
            }
        }
        return true;
    });
}

TreeMark TickState::treeMark(const ItemNode* folder) const {
    auto found = marks_.find(folder);
    return found == marks_.end() ? TreeMark::Unticked : found->second;
}

void TickState::setMark(const ItemNode* folder, TreeMark mark) {
    if (mark == TreeMark::Unticked)
        marks_.erase(folder);
    else
        marks_[folder] = mark;
}

// The tree holds the folders of the view only.
void TickState::setDescendantMarks(const ItemNode* folder, TreeMark mark) {
    ForEachItem(folder, [this, mark](const ItemNode* item, size_t) {
        if (!item->isFolder() || !InView(*item, view_)) return false;
        setMark(item, mark);
        return true;
    });
}

void TickState::tickWalk(ItemNode* from, TreeMark mark) {
    for (ItemNode* item = from; item; item = item->parent) {
        item->ticked = 1;
        // A Partly passed in holds for every folder up to the root; otherwise each is judged by
        // its direct children, hidden ones included.
        bool partly = mark == TreeMark::Partly || AnyChildUnticked(*item);
        setMark(item, partly ? TreeMark::Partly : TreeMark::Ticked);
    }
}

void TickState::untickWalk(ItemNode* from) {
    for (ItemNode* item = from; item; item = item->parent) {
        bool partly = AnyChildTicked(*item);
        // Stored before the step to the parent, which reads it: clearing the last ticked file of a
        // folder can so clear the folders above it one by one.
        item->ticked = partly ? 1 : 0;
        setMark(item, partly ? TreeMark::Partly : TreeMark::Unticked);
    }
}

// Brings the tree in step after a row of the listed folder changed.
void TickState::syncTree(ItemNode* row, TreeMark listedMark) {
    if (row->isFolder()) {
        TreeMark own = row->ticked ? TreeMark::Ticked : TreeMark::Unticked;
        setMark(row, own);
        if (row->ticked)
            tickWalk(listed_, listedMark);
        else
            untickWalk(listed_);
        setDescendantMarks(row, own);
        return;
    }
    // For a file the listed folder's mark comes from the row count, so the walk starts at its
    // parent; a listed root has none and the walk ends at once.
    setMark(listed_, listedMark);
    if (listedMark == TreeMark::Unticked) {
        listed_->ticked = 0;
        untickWalk(listed_->parent);
    } else {
        listed_->ticked = 1;
        tickWalk(listed_->parent, listedMark);
    }
}

void TickState::toggleListRow(ItemNode* row, TickRule rule) {
    if (!row || !listed_) return;
    if (CountsFor(*row, rule)) row->ticked = row->ticked ? 0 : 1;
    size_t rows = 0;
    ForEachChildInView(*listed_, view_, [&rows](const ItemNode*) { ++rows; });
    // The rule, not the view, says which children count: "Select Item" in
    // the deleted view counts the hidden ones too.
    size_t unticked = 0;
    for (const ItemNode* c = listed_->firstChild; c; c = c->nextSibling)
        if (CountsFor(*c, rule) && !c->ticked) ++unticked;
    // When view and rule agree, five rows with none unticked give Ticked, with five Unticked and
    // with two Partly.
    TreeMark listedMark = unticked == 0      ? TreeMark::Ticked
                          : unticked == rows ? TreeMark::Unticked
                                             : TreeMark::Partly;
    syncTree(row, listedMark);
    if (row->isFolder()) SetSubtree(row, row->ticked, DeletedRule(rule));
    recount(rule);
}

void TickState::toggleTreeItem(ItemNode* folder, TickRule rule) {
    if (!folder) return;
    if (CountsFor(*folder, rule)) {
        folder->ticked = folder->ticked ? 0 : 1;
        TreeMark own = folder->ticked ? TreeMark::Ticked : TreeMark::Unticked;
        setMark(folder, own);
        setDescendantMarks(folder, own);
    }
    // Runs even when the rule kept the folder from being flipped: the subtree then takes the tick
    // the folder has.
    SetSubtree(folder, folder->ticked, DeletedRule(rule));
    if (folder->ticked)
        TickAncestors(folder->parent);
    else
        RecomputeAncestors(folder->parent);
    // Counted after the spread, so items it left alone show up: of three children, one stream left
    // unticked leads to a Partly tickWalk, three unticked lead to untickWalk.
    size_t children = 0, unticked = 0;
    for (const ItemNode* c = folder->firstChild; c; c = c->nextSibling) {
        ++children;
        if (!c->ticked) ++unticked;
    }
    if (children == 0 || unticked == children)
        untickWalk(folder->parent);
    else
        tickWalk(folder->parent, unticked == 0 ? TreeMark::Ticked : TreeMark::Partly);
    recount(rule);
}

void TickState::recount(TickRule rule) {
    CountTicked(ctx_, DeletedRule(rule));
}

bool TickState::saveEnabled() const {
    // A folder alone is enough, so ticking an empty one enables the save.
    return ctx_.tickedFileCount != 0 || ctx_.tickedFolderCount != 0;
}

}  // namespace rekovo
