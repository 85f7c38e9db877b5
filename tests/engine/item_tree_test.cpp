/*
 * Checks how the item tree is put together from nodes that arrive in any order, and how it is
 * released. CreateFixedNodes makes the root and "Lost"; FindOrInsertFolder enters a folder in the
 * index by key, and AttachToParent links a node below the folder its parentKey names, making a
 * placeholder if that key is not known yet. MoveOrphansToLost then gathers the folders whose
 * parent stayed unknown. All of them share the tree, index and root held in the RecoveryContext.
 */
#include "engine/item_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context/recovery_context.h"

namespace rekovo {
namespace {

constexpr uint32_t kRootKey = 5;

class ItemTreeTest : public testing::Test {
protected:
    RecoveryContext ctx;
    void SetUp() override { CreateFixedNodes(ctx, kRootKey); }

    // Only fills in a node. It is neither in the index nor linked to a parent until a test passes
    // it to FindOrInsertFolder or AttachToParent.
    ItemNode* Make(uint32_t key, uint32_t parentKey, const std::u16string& name, uint8_t flags) {
        ItemNode* node = ctx.itemTree.newNode();
        node->key = key;
        node->parentKey = parentKey;
        node->name = ctx.itemTree.names().keep(name);
        node->flags = flags;
        return node;
    }
    ItemNode* Folder(uint32_t key, uint32_t parentKey, const std::u16string& name) {
        return Make(key, parentKey, name, ITEM_PRESENT | ITEM_FOLDER);
    }
    // Lists the names along the sibling chain, and checks on the way that each child points back
    // to this folder.
    static std::vector<std::u16string> Children(const ItemNode* folder) {
        std::vector<std::u16string> names;
        for (const ItemNode* n = folder->firstChild; n; n = n->nextSibling) {
            EXPECT_EQ(n->parent, folder);
            names.emplace_back(n->name);
        }
        return names;
    }
};

TEST_F(ItemTreeTest, FixedNodes) {
    ItemNode* root = ctx.rootItem;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, u".");
    // 3 is present and folder; the 2 of "Lost" and of placeholders is folder alone, which counts
    // as deleted.
    EXPECT_EQ(root->flags, 3);
    EXPECT_EQ(root->key, kRootKey);
    // The root names itself as its parent, so code that climbs by parentKey must stop at this key.
    EXPECT_EQ(root->parentKey, kRootKey);
    ItemNode* lost = LostFolder(ctx);
    EXPECT_EQ(lost->name, u"Lost");
    EXPECT_EQ(lost->flags, 2);
    EXPECT_EQ(lost->key, 0u);
    EXPECT_EQ(lost->parent, root);
    EXPECT_EQ(ctx.itemIndex.size(), 2u);
}

// New children go in front, so the node attached last comes first, and "Lost", there from the
// start, stays behind them: ten folders, one file and "Lost" make 12.
TEST_F(ItemTreeTest, ChildrenGoInFrontAndLostStaysLast) {
    for (uint32_t key = 100; key < 110; ++key) AttachToParent(ctx, Folder(key, kRootKey, u"f"));
    AttachToParent(ctx, Make(200, kRootKey, u"last-file", ITEM_PRESENT));
    std::vector<std::u16string> names = Children(ctx.rootItem);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), u"last-file");
    EXPECT_EQ(names.back(), u"Lost");
}

TEST_F(ItemTreeTest, ChildBeforeParentMakesPlaceholderThatTheParentTakesOver) {
    AttachToParent(ctx, Make(300, 64, u"early.txt", ITEM_PRESENT));
    ItemNode* placeholder = ctx.itemIndex.at(64);
    EXPECT_EQ(placeholder->name, u"#64");
    EXPECT_EQ(placeholder->flags, 2);
    EXPECT_EQ(placeholder->parentKey, KEY_UNKNOWN);

    ItemNode* real = Folder(64, kRootKey, u"Docs");
    ItemNode* found = FindOrInsertFolder(ctx, real);
    // The node passed in does not replace the placeholder, since the children already attached
    // point to the placeholder.
    EXPECT_EQ(found, placeholder);  // the caller merges into the placeholder
    EXPECT_EQ(Children(found), std::vector<std::u16string>{u"early.txt"});
    // The root, "Lost" and the one entry for key 64.
    EXPECT_EQ(ctx.itemIndex.size(), 3u);
}

TEST_F(ItemTreeTest, SameKeyTwiceKeepsOneIndexEntry) {
    ItemNode* first = Folder(70, kRootKey, u"A");
    EXPECT_EQ(FindOrInsertFolder(ctx, first), first);
    ItemNode* second = Folder(70, kRootKey, u"B");
    EXPECT_EQ(FindOrInsertFolder(ctx, second), first);
    EXPECT_EQ(ctx.itemIndex.count(70), 1u);
}

TEST_F(ItemTreeTest, ParentKeyZeroAttachesToLost) {
    // "Lost" is indexed under key 0, so the usual lookup by parent key finds it.
    AttachToParent(ctx, Make(400, KEY_LOST, u"nameless", ITEM_PRESENT));
    EXPECT_EQ(Children(LostFolder(ctx)), std::vector<std::u16string>{u"nameless"});
}

TEST_F(ItemTreeTest, OrphansGoUnderLostWithTheirPlaceholderNames) {
    AttachToParent(ctx, Make(500, 77, u"a.txt", ITEM_PRESENT));  // #77, never met
    ItemNode* orphan = Folder(90, KEY_UNKNOWN, u"Orphan");
    // Entered in the index but not attached, as its parent is unknown; MoveOrphansToLost has to
    // find it there.
    FindOrInsertFolder(ctx, orphan);
    ItemNode* normal = Folder(91, kRootKey, u"Normal");
    FindOrInsertFolder(ctx, normal);
    AttachToParent(ctx, normal);

    MoveOrphansToLost(ctx);
    ItemNode* lost = LostFolder(ctx);
    std::vector<std::u16string> lostChildren = Children(lost);
    // Two and not three: a.txt moves along inside #77 and is not an orphan itself.
    ASSERT_EQ(lostChildren.size(), 2u);
    EXPECT_NE(std::find(lostChildren.begin(), lostChildren.end(), u"#77"), lostChildren.end());
    EXPECT_NE(std::find(lostChildren.begin(), lostChildren.end(), u"Orphan"), lostChildren.end());
    // The parent key is rewritten to that of "Lost", so that key and parent pointer agree.
    for (ItemNode* n = lost->firstChild; n; n = n->nextSibling) EXPECT_EQ(n->parentKey, 0u);
    EXPECT_EQ(Children(ctx.rootItem).back(), u"Lost");
    EXPECT_EQ(Children(ctx.rootItem).front(), u"Normal");
}

TEST_F(ItemTreeTest, OrphansGoUnderLostInKeyOrderWhateverOrderTheyWereMet) {
    // The listing of "Lost" must not depend on how the index keeps its keys.
    const std::vector<uint32_t> parentKeys{90001, 17, 4099, 65536, 3, 700, 1u << 30, 12};
    uint32_t key = 2000000;
    // None of these parents is ever met, so each file leaves one placeholder behind, eight in all.
    // They are moved in ascending key order, so #3 goes first and ends up last.
    for (uint32_t parentKey : parentKeys) AttachToParent(ctx, Make(key++, parentKey, u"f", 0));
    MoveOrphansToLost(ctx);
    // Each orphan is put in front of the ones moved before it.
    EXPECT_EQ(Children(LostFolder(ctx)),
              (std::vector<std::u16string>{u"#1073741824", u"#90001", u"#65536", u"#4099", u"#700",
                                           u"#17", u"#12", u"#3"}));
}

TEST_F(ItemTreeTest, UnknownKeyedPlaceholderChildIsNotListedTwice) {
    // A folder naming the "unknown" key 0xFFFFFFFE as its parent hangs under a
    // placeholder that itself is unknown; both are orphans.
    ItemNode* odd = Folder(95, KEY_UNKNOWN_MIN, u"odd");
    // The parent key alone makes this folder an orphan, so it must leave the placeholder's child
    // list when it moves to "Lost". If it stayed in both, the walk below would meet it twice or
    // run in circles.
    FindOrInsertFolder(ctx, odd);
    AttachToParent(ctx, odd);
    MoveOrphansToLost(ctx);
    size_t seen = 0;
    std::vector<const ItemNode*> stack{ctx.rootItem};
    while (!stack.empty()) {
        const ItemNode* n = stack.back();
        stack.pop_back();
        ASSERT_LT(++seen, 100u) << "sibling lists form a cycle";
        for (const ItemNode* c = n->firstChild; c; c = c->nextSibling) stack.push_back(c);
    }
    EXPECT_EQ(odd->parent, LostFolder(ctx));
}

TEST_F(ItemTreeTest, FreeItemTreeReleasesEverything) {
    // 990 folders, each naming the key before its own as its parent.
    for (uint32_t key = 10; key < 1000; ++key) AttachToParent(ctx, Folder(key, key - 1, u"x"));
    // Set by hand so that FreeItemTree has volume state to reset, not just nodes to release.
    ctx.volume.kind = VolumeKind::Ntfs;
    ctx.mftRunList.push_back({8, 4});
    FreeItemIndex(ctx);
    EXPECT_TRUE(ctx.itemIndex.empty());
    FreeItemTree(ctx);
    EXPECT_EQ(ctx.rootItem, nullptr);
    EXPECT_EQ(ctx.itemTree.liveNodes(), 0u);
    EXPECT_TRUE(ctx.mftRunList.empty());
    EXPECT_EQ(ctx.volume.kind, VolumeKind::None);
}

TEST(ItemNodeTest, PlaceholderName) {
    EXPECT_EQ(PlaceholderName(1234), u"#1234");
    // The largest 32-bit key is written unsigned, not as -1.
    EXPECT_EQ(PlaceholderName(4294967295u), u"#4294967295");
}

TEST_F(ItemTreeTest, ChildrenByIndexFollowTheChainAndAreBuiltOnce) {
    ItemNode* docs = FindOrInsertFolder(ctx, Folder(100, kRootKey, u"Docs"));
    AttachToParent(ctx, docs);
    uint32_t key = 200;
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"})
        AttachToParent(ctx, Make(key++, 100, name, ITEM_PRESENT));
    // The sequence is kept from the first call on, so all five children are attached before it.
    const std::vector<ItemNode*>& rows = ctx.itemTree.children(docs);
    std::vector<std::u16string> names;
    for (const ItemNode* child : rows) names.emplace_back(child->name);
    EXPECT_EQ(names, Children(docs));
    // Compares addresses: equal content alone would also pass if the sequence were built anew.
    EXPECT_EQ(&ctx.itemTree.children(docs), &rows);  // kept, not built again
    EXPECT_EQ(ctx.itemTree.children(ctx.rootItem).size(), 2u);
    // The first row is "e", the child attached last; a file simply has an empty sequence.
    EXPECT_EQ(ctx.itemTree.children(ctx.itemTree.children(docs)[0]).size(), 0u);
}

TEST_F(ItemTreeTest, ChildrenByIndexGoWithTheTree) {
    ItemNode* docs = FindOrInsertFolder(ctx, Folder(100, kRootKey, u"Docs"));
    AttachToParent(ctx, docs);
    AttachToParent(ctx, Make(200, 100, u"a", ITEM_PRESENT));
    // This call makes the tree keep a sequence of one child for docs. If it outlived FreeItemTree,
    // a new node at that address would seem to have a child.
    ASSERT_EQ(ctx.itemTree.children(docs).size(), 1u);
    FreeItemTree(ctx);
    CreateFixedNodes(ctx, kRootKey);
    ItemNode* other = Folder(100, kRootKey, u"Other");
    AttachToParent(ctx, other);
    // A node at the same address in the new tree gets its own sequence.
    EXPECT_TRUE(ctx.itemTree.children(other).empty());
}

}  // namespace
}  // namespace rekovo
