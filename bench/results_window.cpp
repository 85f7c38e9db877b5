// How the results window copes with a large tree: N items (the first
// argument, 200,000 when none), one folder of 3,000. Times the window from a
// finished tree to its first paint, opening the large folder, sorting it, and
// ticking the root; counts the memory the window holds beyond the tree, the
// heap and the blocks malloc maps on their own. Built and run by
// bench/results-window.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "results/folder_tree_model.h"
#include "results/item_list_model.h"
#include "results/results_dialog.h"

using namespace rekovo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultItems = 200000;
constexpr int kLargeFolder = 3000;
constexpr int kPerFolder = 20;  // the rest: folders of 19 files each

// Large blocks (vectors and hash tables of a big tree) are mapped apart from
// the heap: both count.
size_t MemoryInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Where the style puts a row's check box, as the view's delegate lays it out.
QPoint TickBoxOf(QTreeView* tree, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.widget = tree;
    option.rect = tree->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator |
                      QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = tree->iconSize();
    option.text = index.data().toString();
    return tree->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree)
        .center();
}

double Millis(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

ItemNode* Add(RecoveryContext& ctx, ItemNode* parent, int n, int items, uint8_t flags) {
    ItemNode* node = ctx.itemTree.newNode();
    node->name = ctx.itemTree.names().keep(
        u"item" + QString::number(n * 7919 % items).toStdU16String() + u".dat");
    node->flags = flags;
    node->size = static_cast<uint64_t>(n) * 37 % 100000;
    node->lastDate = static_cast<uint16_t>((40 << 9) | (1 + n % 12) << 5 | (1 + n % 28));
    node->parent = parent;
    PrependChild(parent, node);
    return node;
}

int BuildTree(RecoveryContext& ctx, int items) {
    ctx.rootItem = ctx.itemTree.newNode();
    ctx.rootItem->name = ctx.itemTree.names().keep(u".");
    ctx.rootItem->flags = ITEM_PRESENT | ITEM_FOLDER;
    int made = 1;
    ItemNode* large = Add(ctx, ctx.rootItem, made++, items, ITEM_PRESENT | ITEM_FOLDER);
    for (int i = 0; i < kLargeFolder; ++i)
        Add(ctx, large, made++, items, (i % 5 == 0) ? 0 : ITEM_PRESENT);
    ItemNode* folder = nullptr;
    ItemNode* group = nullptr;
    for (int i = 0; made < items; ++i) {
        if (i % (kPerFolder * 50) == 0)
            group = Add(ctx, ctx.rootItem, made++, items, ITEM_PRESENT | ITEM_FOLDER);
        if (i % kPerFolder == 0) {
            folder = Add(ctx, group, made++, items, ITEM_PRESENT | ITEM_FOLDER);
            continue;
        }
        Add(ctx, folder, made++, items, (i % 7 == 0) ? 0 : ITEM_PRESENT);
    }
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : kDefaultItems;
    if (items < kLargeFolder + 2) {
        std::fprintf(stderr, "usage: results_window [ITEMS >= %d]\n", kLargeFolder + 2);
        return 2;
    }
    RecoveryContext ctx;
    const int made = BuildTree(ctx, items);
    ItemNode* large = nullptr;
    for (ItemNode* c = ctx.rootItem->firstChild; c; c = c->nextSibling)
        large = c;  // first added, last in chain
    app.processEvents();
    size_t memoryBefore = MemoryInUse();

    auto start = Clock::now();
    ResultsDialog dialog(ctx);
    dialog.show();
    app.processEvents();
    double shown = Millis(start);

    start = Clock::now();
    QModelIndex index = dialog.treeModel()->indexOf(large);
    dialog.findChild<QTreeView*>(QStringLiteral("tree"))->expand(index);
    dialog.findChild<QTreeView*>(QStringLiteral("tree"))->setCurrentIndex(index);
    dialog.findChild<QTreeView*>(QStringLiteral("tree"))->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.findChild<QTreeView*>(QStringLiteral("tree")), &enter);
    app.processEvents();
    double opened = Millis(start);
    int rows = dialog.listModel()->rowCount({});

    start = Clock::now();
    dialog.sortByColumn(0);
    app.processEvents();
    double sortedName = Millis(start);
    start = Clock::now();
    dialog.sortByColumn(1);
    app.processEvents();
    double sortedSize = Millis(start);

    // A click on the root's tick box, scrolled into sight first as the user would.
    QTreeView* tree = dialog.findChild<QTreeView*>(QStringLiteral("tree"));
    tree->scrollTo(dialog.treeModel()->rootIndex());
    app.processEvents();
    start = Clock::now();
    QPoint box = TickBoxOf(tree, dialog.treeModel()->rootIndex());
    QMouseEvent press(QEvent::MouseButtonPress, box, tree->viewport()->mapToGlobal(box),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, box, tree->viewport()->mapToGlobal(box),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
    app.processEvents();
    double ticked = Millis(start);

    size_t memoryAfter = MemoryInUse();
    std::printf("items\t%d\nlarge folder rows\t%d\n", made, rows);
    std::printf("window shown (ms)\t%.1f\n", shown);
    std::printf("large folder opened (ms)\t%.1f\n", opened);
    std::printf("sorted by name (ms)\t%.1f\n", sortedName);
    std::printf("sorted by size (ms)\t%.1f\n", sortedSize);
    std::printf("root ticked (ms)\t%.1f\n", ticked);
    std::printf("ticked files\t%llu of %llu\n",
                static_cast<unsigned long long>(ctx.tickedFileCount),
                static_cast<unsigned long long>(ctx.totalFileCount));
    std::printf("window memory, heap and mapped (bytes)\t%zu\n", memoryAfter - memoryBefore);
    std::printf("window memory per item (bytes)\t%.2f\n",
                static_cast<double>(memoryAfter - memoryBefore) / made);
    return 0;
}
