/*
 * Builds a small item tree by hand, runs MarkDeletedItems from the root and checks which nodes end
 * up with deletedMark set. File 12 is deleted, so folders 11 and 10 and the root are marked with
 * it, while folder 14, holding just an existing file, is cleared.
 */
#include "engine/deleted_view.h"

#include <gtest/gtest.h>

#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"

namespace rekovo {
namespace {

TEST(MarkDeletedItems, MarksDeletedItemsAndEveryFolderAboveThem) {
    RecoveryContext ctx;
    CreateFixedNodes(ctx, 5);
    auto make = [&](uint32_t key, uint32_t parent, uint8_t flags) {
        ItemNode* n = ctx.itemTree.newNode();
        n->key = key;
        n->parentKey = parent;
        n->flags = flags;
        if (n->isFolder()) FindOrInsertFolder(ctx, n);
        AttachToParent(ctx, n);
        n->deletedMark = true;  // stale marks from an earlier fill must go
        return n;
    };
    ItemNode* a = make(10, 5, 3);
    ItemNode* b = make(11, 10, 3);
    ItemNode* gone = make(12, 11, 0);
    ItemNode* kept = make(13, 11, 1);
    ItemNode* other = make(14, 5, 3);
    ItemNode* otherFile = make(15, 14, 1);
    ItemNode* deletedFolder = make(16, 5, 2);
    // Existing file in a deleted folder: the folder's mark does not spread downwards.
    ItemNode* inside = make(17, 16, 1);
    // Cleared so that a true afterwards can come from the call alone.
    ctx.rootItem->deletedMark = false;
    MarkDeletedItems(ctx.rootItem);
    EXPECT_TRUE(ctx.rootItem->deletedMark);
    for (ItemNode* n : {a, b, gone, deletedFolder, LostFolder(ctx)}) EXPECT_TRUE(n->deletedMark);
    for (ItemNode* n : {kept, other, otherFile, inside}) EXPECT_FALSE(n->deletedMark);
}

}  // namespace
}  // namespace rekovo
