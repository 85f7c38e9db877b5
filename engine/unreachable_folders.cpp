#include "engine/unreachable_folders.h"

#include <unordered_map>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"

namespace rekovo {
namespace {

enum class Reach : uint8_t { Unknown, OnPath, Yes };

}  // namespace

void MoveUnreachableFoldersToLost(RecoveryContext& ctx) {
    ItemNode* lost = LostFolder(ctx);
    if (!ctx.rootItem || !lost) return;
    // Each folder is put on a path once and settled once: linear overall.
    std::unordered_map<const ItemNode*, Reach> reach;
    reach[ctx.rootItem] = Reach::Yes;
    std::vector<ItemNode*> path;
    for (auto& entry : FoldersByKey(ctx.itemIndex)) {
        path.clear();
        ItemNode* n = entry.second;
        while (n && reach[n] == Reach::Unknown) {
            reach[n] = Reach::OnPath;
            path.push_back(n);
            n = n->parent;
        }
        // A folder met again closes a ring; a path that ends without the root
        // hangs from nothing. Either way one folder goes under "Lost".
        if (!n || reach[n] == Reach::OnPath) MoveToLost(n ? *n : *path.back(), *lost);
        for (ItemNode* p : path) reach[p] = Reach::Yes;
    }
}

}  // namespace rekovo
