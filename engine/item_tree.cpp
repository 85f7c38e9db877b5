/*
 * Builds the tree of found items, links it up and owns its memory. Single nodes come from the free
 * list or from chunks, runs from raw blocks whose nodes count once runMade() reports them.
 * CreateFixedNodes has to come first; nodes are then attached through ctx.itemIndex, and
 * MoveOrphansToLost afterwards hangs folders without a known parent under the root's last child.
 * The index holds bare pointers into the tree, so FreeItemTree empties both together.
 */
#include "engine/item_tree.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/context/recovery_context.h"
#include "engine/sector_reader.h"

namespace rekovo {

// Key 57 gives "#57".
std::u16string PlaceholderName(uint32_t key) {
    // Built digit by digit: gcc 12 at -O3 warns wrongly about "#" + to_string.
    std::u16string name(1, u'#');
    for (char digit : std::to_string(key)) name.push_back(static_cast<char16_t>(digit));
    return name;
}

ItemNode* ItemTree::newNode() {
    // Freed nodes go first, the latest freed before the others. They are reset here, since
    // freeNode clears just the name and leaves old links and flags in place.
    if (!free_.empty()) {
        ItemNode* node = free_.back();
        free_.pop_back();
        *node = ItemNode{};
        return node;
    }
    // True when every chunk is full, and also at the start, when both sides are 0. With 4096 nodes
    // handed out from one chunk, a second is added and the next node takes its slot 4096 % 4096 =
    // 0.
    if (handedOut_ == chunks_.size() * kChunkNodes)
        chunks_.push_back(std::make_unique<ItemNode[]>(kChunkNodes));
    return &chunks_.back()[handedOut_++ % kChunkNodes];
}

// Does not touch any child list: the node must be unlinked before, or its old siblings would lead
// to a node that newNode() hands out again.
void ItemTree::freeNode(ItemNode* node) {
    node->name = {};
    free_.push_back(node);
}

const std::vector<ItemNode*>& ItemTree::children(const ItemNode* folder) {
    // The map keeps its entries in place as it grows, so a returned reference stays good until
    // clear(). Later changes to the chain do not show in a list already built.
    auto [entry, built] = children_.try_emplace(folder);
    if (built)
        for (ItemNode* child = folder->firstChild; child; child = child->nextSibling)
            entry->second.push_back(child);
    return entry->second;
}

void ItemTree::reserveRuns(size_t nodes) {
    // 10 nodes become 4096 and 10 million become 4194304.
    runBlockNodes_ = std::clamp(nodes, kChunkNodes, kMaxRunBlockNodes);
}

ItemNode* ItemTree::takeRun(size_t count) {
    // A run must lie in one block, so the tail of a block too short for it stays unused. A run
    // longer than the block size gets a block of exactly its own length.
    if (runBlocks_.empty() || runBlocks_.back().capacity - runBlocks_.back().taken < count) {
        const size_t capacity = std::max(count, runBlockNodes_);
        auto* nodes = static_cast<ItemNode*>(
            ::operator new (capacity * sizeof(ItemNode), std::align_val_t{alignof(ItemNode)}));
        runBlocks_.push_back({nodes, capacity, 0, 0});
    }
    RunBlock& block = runBlocks_.back();
    ItemNode* run = block.nodes + block.taken;
    block.taken += count;
    return run;
}

void ItemTree::runMade(size_t count) {
    // Runs come back in the order taken: once a block's runs are all made,
    // the next run lies in a later block.
    while (runBlocks_[madeBlock_].made == runBlocks_[madeBlock_].taken) ++madeBlock_;
    runBlocks_[madeBlock_].made += count;
    madeInRuns_ += count;
}

void ItemTree::clear() {
    children_.clear();
    free_.clear();
    chunks_.clear();
    handedOut_ = 0;
    for (RunBlock& block : runBlocks_) {
        // Just the nodes reported as made are destroyed: the rest of the block is raw memory where
        // no node may exist yet.
        std::destroy_n(block.nodes, block.made);
        ::operator delete (block.nodes, std::align_val_t{alignof(ItemNode)});
    }
    runBlocks_.clear();
    runBlockNodes_ = kChunkNodes;
    madeInRuns_ = 0;
    madeBlock_ = 0;
    names_.drop();
    nameStore_.clear();
}

void CreateFixedNodes(RecoveryContext& ctx, uint32_t rootKey) {
    ItemNode* root = ctx.itemTree.newNode();
    root->name = ctx.itemTree.names().keep(u".");
    root->flags = ITEM_PRESENT | ITEM_FOLDER;
    root->key = rootKey;
    // The root names itself as its parent by key, while its parent pointer stays null; a climb by
    // key has to stop there.
    root->parentKey = rootKey;
    ItemNode* lost = ctx.itemTree.newNode();
    lost->name = ctx.itemTree.names().keep(u"Lost");
    lost->flags = ITEM_FOLDER;
    lost->key = KEY_LOST;
    lost->parentKey = rootKey;
    lost->parent = root;
    root->firstChild = lost;
    ctx.rootItem = root;
    ctx.itemIndex.clear();
    ctx.itemIndex[root->key] = root;
    ctx.itemIndex[lost->key] = lost;
}

// An existing entry wins, such as a placeholder made by AttachToParent. The caller must go on with
// the returned node, which may not be the one passed in.
ItemNode* FindOrInsertFolder(RecoveryContext& ctx, ItemNode* node) {
    auto [entry, inserted] = ctx.itemIndex.try_emplace(node->key, node);
    return inserted ? node : entry->second;
}

namespace {

// Prepends the chain headed by `first` to the children of `folder`.
void PrependChain(ItemNode* folder, ItemNode* first) {
    // `first` must not be null, as `last` is written to after the loop. Chain a, b put before c
    // gives a, b, c.
    ItemNode* last = first;
    for (ItemNode* n = first; n; n = n->nextSibling) {
        n->parent = folder;
        last = n;
    }
    last->nextSibling = folder->firstChild;
    folder->firstChild = first;
}

}  // namespace

void UnlinkFromParent(ItemNode& node) {
    ItemNode* parent = node.parent;
    if (!parent) return;
    // `link` points at the pointer that leads to the node, so a first child needs no case of its
    // own.
    ItemNode** link = &parent->firstChild;
    while (*link && *link != &node) link = &(*link)->nextSibling;
    if (*link) *link = node.nextSibling;
    node.nextSibling = nullptr;
    node.parent = nullptr;
}

void MoveToLost(ItemNode& folder, ItemNode& lost) {
    // Has to come before the relinking, because it clears nextSibling and parent.
    UnlinkFromParent(folder);
    folder.nextSibling = lost.firstChild;
    lost.firstChild = &folder;
    folder.parent = &lost;
    folder.parentKey = lost.key;
}

void PrependChild(ItemNode* folder, ItemNode* child) {
    child->nextSibling = nullptr;
    PrependChain(folder, child);
}

void AttachToParent(RecoveryContext& ctx, ItemNode* node) {
    // Unhooking also cuts the node from its following siblings, which would otherwise be carried
    // off to the new parent.
    if (node->parent) UnlinkFromParent(*node);
    auto entry = ctx.itemIndex.find(node->parentKey);
    if (entry != ctx.itemIndex.end()) {
        PrependChain(entry->second, node);
        return;
    }
    ItemNode* placeholder = ctx.itemTree.newNode();
    placeholder->key = node->parentKey;
    // Marks the placeholder as an orphan. It has no parent yet, so it and its children cannot be
    // reached from the root until MoveOrphansToLost runs.
    placeholder->parentKey = KEY_UNKNOWN;
    placeholder->flags = ITEM_FOLDER;
    placeholder->name = ctx.itemTree.names().keep(PlaceholderName(node->parentKey));
    PrependChain(placeholder, node);
    ctx.itemIndex[placeholder->key] = placeholder;
}

// Relies on new children going in front: the node CreateFixedNodes hangs first under the root
// therefore stays last. Null before a root exists.
ItemNode* LostFolder(const RecoveryContext& ctx) {
    ItemNode* lost = ctx.rootItem ? ctx.rootItem->firstChild : nullptr;
    while (lost && lost->nextSibling) lost = lost->nextSibling;
    return lost;
}

std::vector<std::pair<uint32_t, ItemNode*>> FoldersByKey(const ItemIndex& index) {
    std::vector<std::pair<uint32_t, ItemNode*>> folders(index.begin(), index.end());
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return folders;
}

void MoveOrphansToLost(RecoveryContext& ctx) {
    ItemNode* lost = LostFolder(ctx);
    if (!lost) return;
    // Works on a sorted copy, so the result does not hang on hash order. Each folder goes in front
    // of the one before: keys 5, 9 end up as 9, 5.
    for (auto& [key, folder] : FoldersByKey(ctx.itemIndex)) {
        if (folder->parentKey < KEY_UNKNOWN_MIN) continue;
        // A folder keyed like an unknown parent may already hang under a
        // placeholder: it is unhooked first so no sibling list shares it.
        MoveToLost(*folder, *lost);
    }
}

void FreeItemIndex(RecoveryContext& ctx) {
    ctx.itemIndex.clear();
}

void FreeItemTree(RecoveryContext& ctx) {
    CloseDevice(ctx);
    ctx.mftRunList.clear();
    ctx.mftRecordCount = 0;
    ctx.foundDrives.clear();
    ctx.searchStopped = false;
    ctx.fatStartMarkers.clear();
    // Index and root pointer refer to nodes that clear() destroys, so neither may outlive it.
    ctx.itemIndex.clear();
    ctx.itemTree.clear();
    ctx.rootItem = nullptr;
    ctx.scanFacts = {};
    ctx.volume = VolumeInfo{};
}

}  // namespace rekovo
