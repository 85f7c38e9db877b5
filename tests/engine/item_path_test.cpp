/*
 * Checks both directions between items and paths on one small hand-made tree: ItemPathBuilder and
 * ListedPathOf turn items into paths, FindItemByPath and FindItemByListedPath lead back from a
 * path to an item. The tree holds three items of the same name, so the lookups also show which one
 * is preferred.
 */
#include "engine/item_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/item_tree.h"
#include "engine/item_walk.h"
#include "support/case_name.h"

namespace rekovo {
namespace {

// root: Docs/{a.txt, Sub/b.txt}, then three "dup" items (a deleted file, an
// existing folder holding x, an existing file), then "Émile.txt".
struct Tree {
    // Members are initialized in the order they are declared, and each initializer below uses the
    // tree and its parent's pointer. The tree has to stay first, and a parent above its children.
    ItemTree tree;
    ItemNode* root = node(nullptr, u".", ITEM_PRESENT | ITEM_FOLDER);
    ItemNode* docs = node(root, u"Docs", ITEM_PRESENT | ITEM_FOLDER);
    ItemNode* a = node(docs, u"a.txt", ITEM_PRESENT);
    ItemNode* sub = node(docs, u"Sub", ITEM_PRESENT | ITEM_FOLDER);
    ItemNode* b = node(sub, u"b.txt", 0);
    // The deleted item comes first in the chain, so a lookup that took the first match would fail
    // the "dup" cases.
    ItemNode* deletedDup = node(root, u"dup", 0);
    ItemNode* folderDup = node(root, u"dup", ITEM_PRESENT | ITEM_FOLDER);
    ItemNode* x = node(folderDup, u"x", ITEM_PRESENT);
    ItemNode* fileDup = node(root, u"dup", ITEM_PRESENT);
    ItemNode* accented = node(root, u"\u00C9mile.txt", ITEM_PRESENT);

    // Appended after the existing children, so the chain reads in call order.
    ItemNode* node(ItemNode* parent, const std::u16string& name, uint8_t flags) {
        ItemNode* n = tree.newNode();
        n->name = tree.names().keep(name);
        n->flags = flags;
        n->parent = parent;
        if (!parent) return n;
        // Points at the pointer to fill, the parent's firstChild or the last child's nextSibling,
        // so an empty folder needs no case of its own.
        ItemNode** link = &parent->firstChild;
        while (*link) link = &(*link)->nextSibling;
        *link = n;
        return n;
    }
};

// The builders are called for each item in visit order with its depth, so "dup" after
// "Docs/Sub/b.txt" also shows that the deeper folder names are dropped again.
TEST(ItemPathBuilder, GivesEveryItemsPathInVisitOrder) {
    Tree t;
    ItemPathBuilder<std::string> utf8;
    ItemPathBuilder<std::u16string> utf16;
    std::vector<std::string> paths;
    ForEachItem(t.root, [&](const ItemNode* node, size_t depth) {
        paths.push_back(utf8.at(*node, depth));
        EXPECT_EQ(Utf16ToUtf8(utf16.at(*node, depth)), paths.back());
        return true;
    });
    EXPECT_EQ(paths, (std::vector<std::string>{"Docs", "Docs/a.txt", "Docs/Sub", "Docs/Sub/b.txt",
                                               "dup", "dup", "dup/x", "dup", "\xC3\x89mile.txt"}));
}

struct LookupCase {
    const char* name;
    const char* path;
    // A pointer to member, because each test builds its own Tree and the item's address is not
    // known when the cases are listed.
    ItemNode* Tree::*expected;  // null member: nothing found
};

class FindItemByPathCases : public testing::TestWithParam<LookupCase> {};

TEST_P(FindItemByPathCases, FindsThePreferredItem) {
    Tree t;
    const LookupCase& c = GetParam();
    const ItemNode* expected = c.expected ? t.*c.expected : nullptr;
    EXPECT_EQ(FindItemByPath(t.root, c.path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FindItemByPathCases,
    testing::Values(LookupCase{"Nested", "Docs/Sub/b.txt", &Tree::b},
                    LookupCase{"Folder", "Docs/Sub", &Tree::sub},
                    LookupCase{"EmptyPartsSkipped", "/Docs//a.txt/", &Tree::a},
                    LookupCase{"ExistingFileWinsAtTheEnd", "dup", &Tree::fileDup},
                    LookupCase{"FolderWinsBeforeTheEnd", "dup/x", &Tree::x},
                    LookupCase{"Utf8Name", "\xC3\x89mile.txt", &Tree::accented},
                    LookupCase{"Missing", "Docs/none.txt", nullptr},
                    LookupCase{"BelowAFile", "Docs/a.txt/b", nullptr},
                    LookupCase{"EmptyPath", "", nullptr},
                    LookupCase{"CaseMatters", "docs/a.txt", nullptr}),
    test::CaseName());

// Listed paths escape each name, so a '/' inside one is no separator and a
// lone surrogate survives; the names as they are only split at '/'.
TEST(FindItemByListedPath, EscapedNamesLeadToTheirItems) {
    Tree t;
    // Unescaped, this item directly below the root has the same path as a.txt in Docs. Only the
    // listed form, with '/' written as \x2f, tells the two apart.
    ItemNode* slashed = t.node(t.root, u"Docs/a.txt", ITEM_PRESENT);
    // A lone surrogate has no valid UTF-8 form, and 0x1b is a control character; both are escaped.
    ItemNode* surrogate = t.node(t.docs, u"\xDC80\x1b.txt", ITEM_PRESENT);
    EXPECT_EQ(ListedPathOf(*slashed), "Docs\\x2fa.txt");
    EXPECT_EQ(ListedPathOf(*surrogate), "Docs/\\udc80\\x1b.txt");
    EXPECT_EQ(FindItemByListedPath(t.root, "Docs\\x2fa.txt"), slashed);
    EXPECT_EQ(FindItemByListedPath(t.root, "Docs/a.txt"), t.a);
    EXPECT_EQ(FindItemByPath(t.root, "Docs/a.txt"), t.a);
    EXPECT_EQ(FindItemByListedPath(t.root, ListedPathOf(*surrogate)), surrogate);
    ItemPathBuilder<std::string, AppendListedName> listed;
    std::vector<std::string> paths;
    ForEachItem(t.root, [&](const ItemNode* node, size_t depth) {
        paths.push_back(listed.at(*node, depth));
        EXPECT_EQ(paths.back(), ListedPathOf(*node));
        return true;
    });
    // The nine items of Tree and the two added here; the root itself is not visited.
    EXPECT_EQ(paths.size(), 11u);
}

}  // namespace
}  // namespace rekovo
