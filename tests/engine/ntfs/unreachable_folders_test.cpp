/*
 * Checks that folders whose parent links never arrive at the root are brought under Lost, while a
 * tree that does reach the root stays untouched. The tests build folders through the same index
 * and attach calls, then follow parent links upwards to see where they end.
 */
#include "engine/unreachable_folders.h"

#include <gtest/gtest.h>

#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

class Unreachable : public testing::Test {
protected:
    RecoveryContext ctx;
    void SetUp() override { CreateFixedNodes(ctx, 5); }
    // The caller must use the returned node: when the key was already indexed, f is freed after
    // its fields are copied.
    ItemNode* Folder(uint32_t key, uint32_t parentKey, const char16_t* name) {
        ItemNode* f = ctx.itemTree.newNode();
        f->key = key;
        f->parentKey = parentKey;
        f->name = ctx.itemTree.names().keep(name);
        f->flags = ITEM_FOLDER | ITEM_PRESENT;
        // As the scan does: a folder met after its children takes over their
        // placeholder.
        ItemNode* indexed = FindOrInsertFolder(ctx, f);
        if (indexed != f) {
            indexed->name = f->name;
            indexed->parentKey = f->parentKey;
            indexed->flags = f->flags;
            ctx.itemTree.freeNode(f);
        }
        AttachToParent(ctx, indexed);
        return indexed;
    }
    // A ring of parents has no end, so the walk is bounded; the limit must stay above the deepest
    // tree built here.
    bool Reaches(const ItemNode* n) const {
        for (size_t steps = 0; n && steps < 100000; ++steps, n = n->parent)
            if (n == ctx.rootItem) return true;
        return false;
    }
};

TEST_F(Unreachable, TwoFoldersNamingEachOther) {
    ItemNode* a = Folder(30, 31, u"A");
    ItemNode* b = Folder(31, 30, u"B");
    MoveOrphansToLost(ctx);  // leaves the ring where it is: both parents are known
    EXPECT_FALSE(Reaches(a));
    MoveUnreachableFoldersToLost(ctx);
    EXPECT_TRUE(Reaches(a));
    EXPECT_TRUE(Reaches(b));
    std::map<std::string, const ItemNode*> items = test::ItemsByPath(ctx.rootItem);
    // Either folder may be the one moved, the other staying its child. The three items are Lost, A
    // and B.
    EXPECT_TRUE(items.count("Lost/A/B") || items.count("Lost/B/A"));
    EXPECT_EQ(items.size(), 3u);
}

// Keys 100 to 10100 form a ring of 10001 folders, closed by the last one naming 100. The chain
// from 50000 hangs on root 5 and must not be moved.
TEST_F(Unreachable, LongRingAndDeepChainsInLinearTime) {
    constexpr uint32_t kDepth = 10000;
    for (uint32_t k = 100; k < 100 + kDepth; ++k) Folder(k, k + 1, u"r");
    Folder(100 + kDepth, 100, u"closing");
    for (uint32_t k = 50000; k < 50000 + kDepth; ++k) Folder(k, k == 50000 ? 5 : k - 1, u"d");
    MoveUnreachableFoldersToLost(ctx);
    size_t underLost = 0;
    for (const ItemNode* c = LostFolder(ctx)->firstChild; c; c = c->nextSibling) ++underLost;
    EXPECT_EQ(underLost, 1u);  // the ring broken once
    for (auto& [key, folder] : ctx.itemIndex) EXPECT_TRUE(Reaches(folder)) << key;
}

TEST_F(Unreachable, ReachableTreeIsLeftAlone) {
    Folder(30, 5, u"A");
    Folder(31, 30, u"B");
    MoveUnreachableFoldersToLost(ctx);
    EXPECT_EQ(LostFolder(ctx)->firstChild, nullptr);
    EXPECT_EQ(test::ItemsByPath(ctx.rootItem).count("A/B"), 1u);
}

}  // namespace
}  // namespace rekovo
