/*
 * Builds a small folder tree in memory, plays clicks and key presses on it through TickState, and
 * checks the ticks on the nodes, the marks of the tree, the counters in the RecoveryContext and
 * whether Save is enabled. The scripted cases share one parameterised test: fill with a view,
 * apply the steps in order, compare everything at the end. Nodes, counters and state hang on the
 * same context, so a test that ticks items builds its own and calls fill before the first toggle.
 * The remaining tests check how byte sizes and counters are turned into text.
 */
#include "browse/tick_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/totals_text.h"
#include "engine/context/recovery_context.h"
#include "engine/item_walk.h"
#include "support/case_name.h"
#include "support/save_tree.h"

namespace rekovo {
namespace {

// root
//   A/          B/ x.txt (100), del.txt (deleted, 50); y.bin (200)
//   D/          (deleted) z.doc (deleted, 300)
//   Lost/       empty
// Deleted view: root, A, B, del.txt, D, z.doc.
struct TickTree {
    // Members are initialised in the order they are declared, and later ones use earlier ones: the
    // tree takes ctx, B needs A, and x.txt needs B. Moving a child above its parent would pass an
    // uninitialised pointer.
    RecoveryContext ctx;
    test::SaveTree tree{ctx};
    ItemNode* a = tree.folder(tree.root(), u"A");
    ItemNode* d = tree.folder(tree.root(), u"D");
    ItemNode* lost = tree.folder(tree.root(), u"Lost");
    ItemNode* b = tree.folder(a, u"B");
    ItemNode* y = tree.file(a, u"y.bin", 10, 200);
    ItemNode* x = tree.file(b, u"x.txt", 11, 100);
    ItemNode* del = tree.file(b, u"del.txt", 12, 50);
    ItemNode* z = tree.file(d, u"z.doc", 13, 300);

    TickTree() {
        // A file counts as deleted once its flags are zero. D has to keep ITEM_FOLDER, or it would
        // no longer be a folder and would drop out of marks() and the folder counts.
        del->flags = 0;
        z->flags = 0;
        d->flags = ITEM_FOLDER;
    }

    // The walk does not visit the root itself, so "." stands for it. Names must be unique in the
    // tree, as a later match replaces an earlier one. An unknown name gives null, so a step has to
    // name an item that exists.
    ItemNode* byName(const std::u16string& name) {
        if (name == u".") return tree.root();
        ItemNode* found = nullptr;
        ForEachItem(tree.root(), [&](ItemNode* n, size_t) {
            if (n->name == name) found = n;
            return true;
        });
        return found;
    }

    // Ticks of every item, depth first from the root: "root A B x del y D z Lost".
    std::string ticks() {
        // The root is put in front by hand because the walk starts below it. Each item adds one
        // digit whatever the view, so a position means the same item in both views: "100000001" is
        // the root and Lost.
        std::string out(1, static_cast<char>('0' + tree.root()->ticked));
        ForEachItem(tree.root(), [&](ItemNode* n, size_t) {
            out += static_cast<char>('0' + n->ticked);
            return true;
        });
        return out;
    }

    // Marks of the tree's folders (those of the view), depth first from the root.
    std::string marks(const TickState& state) {
        // The digits are the enum's values. In the cases below, 1 is a folder with nothing ticked,
        // 2 a partly ticked one and 3 a fully ticked one.
        std::string out(1, static_cast<char>('0' + static_cast<int>(state.treeMark(tree.root()))));
        ForEachItem(tree.root(), [&](ItemNode* n, size_t) {
            // Folders outside the view add no digit, so the length depends on the view: five for
            // all items (root A B D Lost), four for the deleted view, where Lost is missing.
            if (n->isFolder() && InView(*n, state.view()))
                out += static_cast<char>('0' + static_cast<int>(state.treeMark(n)));
            return true;
        });
        return out;
    }
};

// The choice of rule shows only where the view hides items: in the deleted view a click on A ticks
// one file of 50 bytes, while Space on A ticks three files of 350 bytes.
enum class Action {
    TreeClick,   // tick box of a tree item: the view's rule
    TreeSpace,   // Space in the tree: all-items rule
    ListClick,   // tick box of a row, or Space in the list: the view's rule
    SelectItem,  // "Select Item" on a row: all-items rule
};

struct Step {
    Action action;
    const char16_t* item;
};

struct TickCase {
    const char* name;
    ViewMode view;
    std::vector<Step> steps;
    std::string ticks;  // root A B x del y D z Lost
    std::string marks;  // tree marks of the view's folders
    // These count ticked items only. The folders include the root and the others above a ticked
    // item: x.txt alone gives 1 file, 3 folders (root, A, B) and 100 bytes.
    uint64_t files, folders, bytes;
    bool saveEnabled;
};

void Apply(TickTree& t, TickState& state, const Step& step) {
    ItemNode* node = t.byName(step.item);
    switch (step.action) {
        case Action::TreeClick:
            state.toggleTreeItem(node, ClickRule(state.view()));
            break;
        case Action::TreeSpace:
            state.toggleTreeItem(node, TickRule::AllItems);
            break;
        case Action::ListClick:
            // The row's parent becomes the listed folder before the toggle, since a row is clicked
            // in the listing of its own folder. Use "." only with the tree actions.
            state.setListedFolder(node->parent);
            state.toggleListRow(node, ClickRule(state.view()));
            break;
        case Action::SelectItem:
            state.setListedFolder(node->parent);
            state.toggleListRow(node, TickRule::AllItems);
            break;
    }
}

class Ticking : public testing::TestWithParam<TickCase> {};

TEST_P(Ticking, MarksCountersAndSave) {
    const TickCase& c = GetParam();
    TickTree t;
    TickState state(t.ctx);
    // The fill sets the view that Apply and marks() read back from the state, so it has to come
    // before the steps.
    state.fill(c.view);
    // Nothing is checked between the steps, so a case vouches only for the end result. The EXPECT
    // checks after the loop let one run show differing ticks, marks and counters together.
    for (const Step& step : c.steps) Apply(t, state, step);
    EXPECT_EQ(t.ticks(), c.ticks);
    EXPECT_EQ(t.marks(state), c.marks);
    EXPECT_EQ(t.ctx.tickedFileCount, c.files);
    EXPECT_EQ(t.ctx.tickedFolderCount, c.folders);
    EXPECT_EQ(t.ctx.tickedBytes, c.bytes);
    EXPECT_EQ(state.saveEnabled(), c.saveEnabled);
}

constexpr ViewMode kAll = ViewMode::AllItems;
constexpr ViewMode kDeleted = ViewMode::DeletedOnly;

// "TreeFolderThenListFile" ticks B with x.txt and del.txt, then unticks x.txt: root, A, B and
// del.txt stay ticked ("111010000", 3 folders, 50 bytes), and B falls from mark 3 to 2. In the
// deleted view a click on A leaves x.txt and y.bin unticked, yet A shows 3, because hidden items
// do not count against the mark. Unticking the last file below B also unticks B, A and the root,
// which disables Save.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ticking,
    testing::Values(
        // The folders above a ticked file show the partly-ticked mark.
        TickCase{"ListFileTwoBelowRoot",
                 kAll,
                 {{Action::ListClick, u"x.txt"}},
                 "111100000",
                 "22211",
                 1,
                 3,
                 100,
                 true},
        TickCase{"ListFileTwiceUnticksAll",
                 kAll,
                 {{Action::ListClick, u"x.txt"}, {Action::ListClick, u"x.txt"}},
                 "000000000",
                 "11111",
                 0,
                 0,
                 0,
                 false},
        TickCase{"TreeRootTicksEverything",
                 kAll,
                 {{Action::TreeClick, u"."}},
                 "111111111",
                 "33333",
                 4,
                 5,
                 650,
                 true},
        // After a tree toggle Save follows what is ticked.
        TickCase{"TreeRootTwiceLeavesSaveDisabled",
                 kAll,
                 {{Action::TreeClick, u"."}, {Action::TreeClick, u"."}},
                 "000000000",
                 "11111",
                 0,
                 0,
                 0,
                 false},
        TickCase{"TreeFolderThenUntickItsLastFile",
                 kAll,
                 {{Action::TreeClick, u"B"},
                  {Action::ListClick, u"x.txt"},
                  {Action::ListClick, u"del.txt"}},
                 "000000000",
                 "11111",
                 0,
                 0,
                 0,
                 false},
        TickCase{"TreeFolderThenListFile",
                 kAll,
                 {{Action::TreeClick, u"B"}, {Action::ListClick, u"x.txt"}},
                 "111010000",
                 "22211",
                 1,
                 3,
                 50,
                 true},
        TickCase{"TreeFolderTicksSubtree",
                 kAll,
                 {{Action::TreeClick, u"B"}},
                 "111110000",
                 "22311",
                 2,
                 3,
                 150,
                 true},
        TickCase{"ListFolderTicksSubtreeAndTreeItems",
                 kAll,
                 {{Action::ListClick, u"A"}},
                 "111111000",
                 "23311",
                 3,
                 3,
                 350,
                 true},
        TickCase{"ListEmptyFolderIsSomethingToSave",
                 kAll,
                 {{Action::ListClick, u"Lost"}},
                 "100000001",
                 "21113",
                 0,
                 2,
                 0,
                 true},
        TickCase{"SpaceInTreeOnFolder",
                 kAll,
                 {{Action::TreeSpace, u"D"}},
                 "100000110",
                 "21131",
                 1,
                 2,
                 300,
                 true},
        TickCase{"DeletedViewListFolderTicksDeletedOnly",
                 kDeleted,
                 {{Action::ListClick, u"A"}},
                 "111010000",
                 "2331",
                 1,
                 3,
                 50,
                 true},
        TickCase{"DeletedViewTreeFolderTicksDeletedOnly",
                 kDeleted,
                 {{Action::TreeClick, u"B"}},
                 "111010000",
                 "2231",
                 1,
                 3,
                 50,
                 true},
        TickCase{"DeletedViewTreeRootTicksTheView",
                 kDeleted,
                 {{Action::TreeClick, u"."}},
                 "111010110",
                 "3333",
                 2,
                 4,
                 350,
                 true},
        TickCase{"DeletedViewSpaceInTreeTicksHiddenItems",
                 kDeleted,
                 {{Action::TreeSpace, u"A"}},
                 "111111000",
                 "2331",
                 3,
                 3,
                 350,
                 true},
        TickCase{"DeletedViewSelectItemTicksHiddenItems",
                 kDeleted,
                 {{Action::SelectItem, u"A"}},
                 "111111000",
                 "2331",
                 3,
                 3,
                 350,
                 true},
        TickCase{"DeletedViewListFileAndBack",
                 kDeleted,
                 {{Action::ListClick, u"del.txt"}, {Action::ListClick, u"del.txt"}},
                 "000000000",
                 "1111",
                 0,
                 0,
                 0,
                 false}),
    test::CaseName());

// Runs as suite Ticking, whereas the cases above run as Cases/Ticking, so the filter "Ticking.*"
// leaves those out. Everything is ticked under one view before the second fill, so the zeros
// afterwards come from the fill and not from a fresh tree.
TEST(Ticking, FillUnticksAndCountsTheView) {
    TickTree t;
    TickState state(t.ctx);
    state.fill(kAll);
    state.toggleTreeItem(t.tree.root(), TickRule::AllItems);
    EXPECT_EQ(t.ctx.tickedFolderCount, t.ctx.totalFolderCount);  // the root counts
    EXPECT_EQ(t.ctx.tickedFileCount, t.ctx.totalFileCount);
    state.fill(kDeleted);
    EXPECT_EQ(t.ticks(), "000000000");
    EXPECT_EQ(t.marks(state), "1111");
    // The folders are root, A, B and D. The files are del.txt (50) and z.doc (300), which gives
    // the 350 bytes.
    EXPECT_EQ(t.ctx.totalFolderCount, 4u);
    EXPECT_EQ(t.ctx.totalFileCount, 2u);
    EXPECT_EQ(t.ctx.totalBytes, 350u);
    EXPECT_EQ(t.ctx.tickedFolderCount, 0u);
    EXPECT_EQ(state.listedFolder(), t.tree.root());
    EXPECT_FALSE(state.saveEnabled());
    // x.txt was ticked and lies outside the new view, so its mark shows that a fill clears hidden
    // items too.
    EXPECT_EQ(ListMarkOf(*t.x), ListMark::Unticked);
}

TEST(Ticking, ListMarksFollowTheNodes) {
    TickTree t;
    TickState state(t.ctx);
    state.fill(kAll);
    // The toggle goes through the tree, yet the list mark of x.txt changes, because ListMarkOf
    // takes just the node and no state. y.bin lies beside B, not in it, and stays unticked.
    state.toggleTreeItem(t.b, TickRule::AllItems);
    EXPECT_EQ(ListMarkOf(*t.x), ListMark::Ticked);
    EXPECT_EQ(ListMarkOf(*t.y), ListMark::Unticked);
}

// The context has no items here, and the folder count still comes to 1 because the root is
// counted.
TEST(Ticking, NoTreeLeavesOnlyTheRootFolder) {
    RecoveryContext ctx;
    TickState state(ctx);
    state.fill(kAll);
    EXPECT_EQ(ctx.totalFolderCount, 1u);
    EXPECT_EQ(ctx.totalFileCount, 0u);
}

struct SizeTextCase {
    const char* name;
    uint64_t bytes;
    const char* text;
};

class TotalsSize : public testing::TestWithParam<SizeTextCase> {};

TEST_P(TotalsSize, UnitByExactCount) {
    EXPECT_EQ(TotalsSizeText(GetParam().bytes), GetParam().text);
}

// The unit is picked from the exact byte count, before rounding: 1048575 is below 1048576, so it
// stays in KB, and 1023.999 is then rounded to "1024.00". One byte is 0.00098 KB and shows as
// 0.00. Sizes of a terabyte and more stay in GB: 5497558138880 / 1073741824 = 5120.
INSTANTIATE_TEST_SUITE_P(Cases, TotalsSize,
                         testing::Values(SizeTextCase{"Zero", 0, " [0.00 KB]"},
                                         SizeTextCase{"OneByte", 1, " [0.00 KB]"},
                                         SizeTextCase{"BelowOneMiB", 1048575, " [1024.00 KB]"},
                                         SizeTextCase{"OneMiB", 1048576, " [1.00 MB]"},
                                         SizeTextCase{"BelowOneGiB", 1073741823, " [1024.00 MB]"},
                                         SizeTextCase{"OneGiB", 1073741824, " [1.00 GB]"},
                                         SizeTextCase{"Terabytes", 5497558138880, " [5120.00 GB]"}),
                         test::CaseName());

TEST(TotalsLines, TextsAfterAFill) {
    TickTree t;
    TickState state(t.ctx);
    state.fill(kAll);
    TotalsLines lines = TotalsText(t.ctx);
    EXPECT_EQ(lines.totalFiles, "Total File(s)      : [4]");
    EXPECT_EQ(lines.totalFolders, "Total Folder(s) : [5]");
    // The four files hold 100 + 50 + 200 + 300 = 650 bytes, and 650 / 1024 = 0.6348.
    EXPECT_EQ(lines.totalData, "Total Data        : [0.63 KB]");
    EXPECT_EQ(lines.tickedFiles, "Selected File(s)      : [0]");
    EXPECT_EQ(lines.tickedFolders, "Selected Folder(s) : [0]");
    EXPECT_EQ(lines.tickedData, "Selected Data        : [0.00 KB]");
}

TEST(TotalsLines, CountsBeyondThirtyTwoBitsDoNotWrap) {
    RecoveryContext ctx;
    // The counters are set by hand, as the text needs no tree. Cut to 32 bits, 5000000000 would
    // print as 705032704, 4294967296 as 0 and 4294967297 as 1.
    ctx.totalFileCount = 5000000000u;
    ctx.tickedFileCount = 4294967296u;
    ctx.tickedFolderCount = 4294967297u;
    TotalsLines lines = TotalsText(ctx);
    EXPECT_EQ(lines.totalFiles, "Total File(s)      : [5000000000]");
    EXPECT_EQ(lines.tickedFiles, "Selected File(s)      : [4294967296]");
    EXPECT_EQ(lines.tickedFolders, "Selected Folder(s) : [4294967297]");
}

}  // namespace
}  // namespace rekovo
