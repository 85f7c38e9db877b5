/*
 * Tests how path patterns and the deleted rule tick items in a small tree, by looking at the ticks
 * on the nodes and the returned count.
 */
#include "browse/selection.h"

#include <gtest/gtest.h>

#include "engine/deleted_view.h"
#include "support/save_tree.h"

namespace rekovo {
namespace {

TEST(Selection, SelectedItemTicksItsSubtreeAndAncestors) {
    RecoveryContext ctx;
    test::SaveTree tree(ctx);
    ItemNode* a = tree.folder(tree.root(), u"A");
    ItemNode* b = tree.folder(a, u"B");
    ItemNode* inB = tree.file(b, u"x.txt", 10, 100);
    ItemNode* other = tree.file(a, u"y.bin", 11, 50);
    // The lower-case pattern reaches A/B, so case is folded here.
    EXPECT_EQ(SelectItems(ctx, {u"a/b"}, false), 1u);
    EXPECT_EQ(inB->ticked, 1);
    EXPECT_EQ(b->ticked, 1);
    EXPECT_EQ(a->ticked, 1);
    EXPECT_EQ(tree.root()->ticked, 1);
    EXPECT_EQ(other->ticked, 0);
    // The totals come from the ticks, so this follows the selection; y.bin's 50 bytes stay out of
    // the sum.
    CountTicked(ctx, false);
    EXPECT_EQ(ctx.tickedFileCount, 1u);
    EXPECT_EQ(ctx.tickedFolderCount, 3u);  // B, A and the root
    EXPECT_EQ(ctx.tickedBytes, 100u);
}

TEST(Selection, DeletedRuleReachesOnlyTheDeletedView) {
    RecoveryContext ctx;
    test::SaveTree tree(ctx);
    ItemNode* a = tree.folder(tree.root(), u"A");
    ItemNode* gone = tree.file(a, u"gone.txt", 10, 100);
    gone->flags = 0;
    ItemNode* here = tree.file(a, u"here.txt", 11, 100);
    // Must follow the change of flags above, or gone.txt would not be marked.
    MarkDeletedItems(ctx.rootItem);
    EXPECT_EQ(SelectItems(ctx, {}, true), 1u);
    EXPECT_EQ(gone->ticked, 1);
    EXPECT_EQ(a->ticked, 1);
    EXPECT_EQ(here->ticked, 0);
    // The pattern fits A/here.txt, but that file is present and so outside the deleted view.
    EXPECT_EQ(SelectItems(ctx, {u"*here*"}, true), 0u);
}

// Patterns match paths as listed: a '/' inside a name matches only its
// escape, a control only its escape.
TEST(Selection, PatternsMatchThePathAsListed) {
    RecoveryContext ctx;
    test::SaveTree tree(ctx);
    ItemNode* a = tree.folder(tree.root(), u"a");
    ItemNode* nested = tree.file(a, u"b.txt", 10, 100);
    ItemNode* slashed = tree.file(tree.root(), u"a/b.txt", 11, 100);
    ItemNode* control = tree.file(tree.root(), u"x\x1b.txt", 12, 100);
    // The doubled backslash puts the literal text \x2f into the pattern, which is how the slash in
    // the root file's name is listed. The nested a/b.txt has a real separator there and stays
    // unticked.
    EXPECT_EQ(SelectItems(ctx, {u"a\\x2fb*"}, false), 1u);
    EXPECT_EQ(slashed->ticked, 1);
    EXPECT_EQ(nested->ticked, 0);
    EXPECT_EQ(SelectItems(ctx, {u"a/*", u"x\\x1b*"}, false), 2u);
    EXPECT_EQ(nested->ticked, 1);
    EXPECT_EQ(control->ticked, 1);
}

}  // namespace
}  // namespace rekovo
