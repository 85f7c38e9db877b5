#pragma once
// The found-item tree: a fixed root "." whose last child is "Lost", and the
// folder index that lets a child find its parent by key while a scan runs.

#include <cstddef>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/item_node.h"
#include "engine/node_name.h"

namespace rekovo {

struct RecoveryContext;

// Owns every node of one tree. Nodes are zeroed when handed out; freed nodes
// are reused by the same tree, and everything goes at once in clear().
class ItemTree {
public:
    ItemTree() = default;
    ItemTree(const ItemTree&) = delete;
    ItemTree& operator=(const ItemTree&) = delete;
    ~ItemTree() { clear(); }

    ItemNode* newNode();
    void freeNode(ItemNode* node);
    void clear();
    size_t liveNodes() const { return handedOut_ + madeInRuns_ - free_.size(); }

    // Sizes the next block of node runs for `nodes` nodes (a scan's record
    // count), so that a scan's nodes come from one allocation whose memory is
    // touched only as nodes are made.
    void reserveRuns(size_t nodes);
    // `count` nodes side by side, not made yet: the caller makes each with
    // MakeNodeInRun (on any thread, each once) and then hands the run back
    // with runMade(); only then are they the tree's, freed and reused as any.
    // Several runs may be out at once; they come back in the order taken.
    ItemNode* takeRun(size_t count);
    void runMade(size_t count);
    static ItemNode* MakeNodeInRun(ItemNode* slot) { return new (slot) ItemNode{}; }

    // The children of `folder` in chain order, indexable, for views that
    // show one row per child. Built the first time a folder is asked for and
    // kept until clear(): ask only once the scan has finished shaping the tree.
    const std::vector<ItemNode*>& children(const ItemNode* folder);

    // Keeps names for the thread that shapes the tree; threads that name
    // nodes of a run each use a NameWriter of their own on nameStore().
    NameWriter& names() { return names_; }
    NameStore& nameStore() { return nameStore_; }

private:
    // Nodes live in large chunks: one allocation per few thousand nodes, and
    // nodes made one after another sit side by side in memory.
    static constexpr size_t kChunkNodes = 4096;
    std::vector<std::unique_ptr<ItemNode[]>> chunks_;
    size_t handedOut_ = 0;
    // Raw blocks for runs; made_ of each holds live nodes from its start.
    struct RunBlock {
        ItemNode* nodes = nullptr;
        size_t capacity = 0;
        size_t taken = 0;
        size_t made = 0;
    };
    // A run block never reserves more than this many nodes at once, whatever
    // record count a damaged volume claims.
    static constexpr size_t kMaxRunBlockNodes = size_t{1} << 22;
    std::vector<RunBlock> runBlocks_;
    size_t runBlockNodes_ = kChunkNodes;
    size_t madeInRuns_ = 0;
    size_t madeBlock_ = 0;  // the block the next run handed back lies in
    std::vector<ItemNode*> free_;
    std::unordered_map<const ItemNode*, std::vector<ItemNode*>> children_;
    NameStore nameStore_;
    NameWriter names_{nameStore_};
};

// Folders by key, for the length of a scan. A hash map: every record of a
// scan looks up its parent folder, so the lookup must not grow with the
// folder count. Passes whose result depends on the order of the folders go
// through FoldersByKey.
using ItemIndex = std::unordered_map<uint32_t, ItemNode*>;

// The indexed folders in ascending key order.
std::vector<std::pair<uint32_t, ItemNode*>> FoldersByKey(const ItemIndex& index);

// Creates the root "." and its child "Lost", both indexed. Keys are set by
// the scan driver once the file system is known.
void CreateFixedNodes(RecoveryContext& ctx, uint32_t rootKey);

// The indexed folder with node->key, or node itself after indexing it.
ItemNode* FindOrInsertFolder(RecoveryContext& ctx, ItemNode* node);

// Puts `child` in front of the children of `folder`.
void PrependChild(ItemNode* folder, ItemNode* child);

// Puts node, and every sibling chained after it, in front of the children of
// the folder keyed node->parentKey; creates an indexed "#N" placeholder for
// a parent not met yet. A node already attached (a folder met twice) is
// unhooked first and moves alone, so no two child lists ever share it.
void AttachToParent(RecoveryContext& ctx, ItemNode* node);

// Takes `node` out of its parent's child list; it keeps its own children.
void UnlinkFromParent(ItemNode& node);

// Unhooks `folder` from wherever it hangs and puts it in front of the
// children of `lost`, with lost's key as its parent key.
void MoveToLost(ItemNode& folder, ItemNode& lost);

// Every indexed folder whose parent is unknown goes under "Lost".
void MoveOrphansToLost(RecoveryContext& ctx);

// The last child of the root.
ItemNode* LostFolder(const RecoveryContext& ctx);

void FreeItemIndex(RecoveryContext& ctx);

// Releases the tree and everything that hangs on the opened drive: closes the
// device, frees the $MFT run list and the found drives, zeroes the volume.
void FreeItemTree(RecoveryContext& ctx);

}  // namespace rekovo
