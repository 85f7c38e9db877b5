// The results window's two models under Qt's model tester while the user
// ticks, opens folders, sorts and switches the view, on the sample image and
// on a tree of 200,000 items; and the tick marks and item images drawn at
// the screen's pixel ratio.

#include <QAbstractItemModelTester>
#include <QPixmap>
#include <QScreen>
#include <QTreeView>
#include <QtTest>

#include "controls/check_image_delegate.h"
#include "controls/striped_list.h"
#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "gui_support.h"
#include "results/folder_tree_model.h"
#include "results/item_images.h"
#include "results/item_list_model.h"
#include "results/results_dialog.h"
#include "support/recording_frontend.h"

using namespace rekovo;

namespace {

ItemNode* Add(RecoveryContext& ctx, ItemNode* parent, int n, uint8_t flags) {
    ItemNode* node = ctx.itemTree.newNode();
    node->name = ctx.itemTree.names().keep(u"item" + QString::number(n).toStdU16String());
    node->flags = flags;
    node->size = static_cast<uint64_t>(n) * 37 % 100000;
    node->parent = parent;
    PrependChild(parent, node);
    return node;
}

// 100 folders of 100 folders of 19 files each, one file in seven deleted:
// 200,101 items.
void BuildLargeTree(RecoveryContext& ctx) {
    ctx.rootItem = ctx.itemTree.newNode();
    ctx.rootItem->name = ctx.itemTree.names().keep(u".");
    ctx.rootItem->flags = ITEM_PRESENT | ITEM_FOLDER;
    int n = 0;
    for (int g = 0; g < 100; ++g) {
        ItemNode* group = Add(ctx, ctx.rootItem, n++, ITEM_PRESENT | ITEM_FOLDER);
        for (int f = 0; f < 100; ++f) {
            ItemNode* folder = Add(ctx, group, n++, ITEM_PRESENT | ITEM_FOLDER);
            for (int i = 0; i < 19; ++i) Add(ctx, folder, n++, i % 7 == 0 ? 0 : ITEM_PRESENT);
        }
    }
}

Qt::CheckState CheckOf(const QModelIndex& index) {
    return static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
}

// Every folder index of the tree model, depth first.
void CollectFolders(const QAbstractItemModel& model, const QModelIndex& parent,
                    QModelIndexList& out) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        QModelIndex index = model.index(row, 0, parent);
        out << index;
        CollectFolders(model, index, out);
    }
}

}  // namespace

class ItemModelsTest : public QObject {
    Q_OBJECT
private slots:
    void modelsKeepTheModelRules_data();
    void modelsKeepTheModelRules();
    void picturesAtThePixelRatio();
};

void ItemModelsTest::modelsKeepTheModelRules_data() {
    QTest::addColumn<bool>("large");
    QTest::newRow("sample") << false;
    QTest::newRow("200,000 items") << true;
}

void ItemModelsTest::modelsKeepTheModelRules() {
    QFETCH(bool, large);
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    if (large) {
        BuildLargeTree(ctx);
    } else {
        QCOMPARE(OpenVolume(ctx, test::Fixture(QStringLiteral("sample")).toStdString()).status,
                 OpenStatus::Opened);
        QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    }
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    FolderTreeModel* tree = dialog.treeModel();
    ItemListModel* list = dialog.listModel();
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    QAbstractItemModelTester treeTester(tree, Mode::QtTest);
    QAbstractItemModelTester listTester(list, Mode::QtTest);

    const QModelIndex root = tree->rootIndex();
    QVERIFY(tree->flags(root) & Qt::ItemIsUserCheckable);
    QCOMPARE(CheckOf(root), Qt::Unchecked);
    // The root's tick box, clicked: every folder of the tree is ticked.
    QTest::mouseClick(test::Widget<QTreeView>(dialog, "tree")->viewport(), Qt::LeftButton, {},
                      test::TickBoxOf(test::Widget<QTreeView>(dialog, "tree"), root));
    QCOMPARE(ctx.tickedFileCount, ctx.totalFileCount);
    QModelIndexList folders;
    CollectFolders(*tree, QModelIndex(), folders);
    for (const QModelIndex& folder : folders) QCOMPARE(CheckOf(folder), Qt::Checked);
    // Each folder's rows in the list, each one checkable and ticked.
    for (const QModelIndex& folder : folders) {
        test::Widget<QTreeView>(dialog, "tree")->setCurrentIndex(folder);
        QTest::mouseClick(test::Widget<QTreeView>(dialog, "tree")->viewport(), Qt::LeftButton, {},
                          test::Widget<QTreeView>(dialog, "tree")->visualRect(folder).center());
        QCOMPARE(list->folder(), FolderTreeModel::nodeOf(folder));
        for (int row = 0; row < list->rowCount({}); ++row) {
            QVERIFY(list->flags(list->index(row, 0)) & Qt::ItemIsUserCheckable);
            QVERIFY(!(list->flags(list->index(row, 1)) & Qt::ItemIsUserCheckable));
            QCOMPARE(CheckOf(list->index(row, 0)), Qt::Checked);
        }
        if (large && folder.row() > 3) break;  // the rest are alike
    }
    // A file of the listed folder unticked through the model: its folder
    // and every folder above it are partly ticked.
    int file = -1;
    for (const QModelIndex& folder : folders) {
        QTest::mouseClick(test::Widget<QTreeView>(dialog, "tree")->viewport(), Qt::LeftButton, {},
                          test::Widget<QTreeView>(dialog, "tree")->visualRect(folder).center());
        for (int row = 0; row < list->rowCount({}) && file < 0; ++row)
            if (!list->nodeAt(row)->isFolder()) file = row;
        if (file >= 0) break;
    }
    QVERIFY(file >= 0);
    QVERIFY(list->setData(list->index(file, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(CheckOf(list->index(file, 0)), Qt::Unchecked);
    QCOMPARE(ctx.tickedFileCount, ctx.totalFileCount - 1);
    for (QModelIndex up = tree->indexOf(list->folder()); up.isValid(); up = up.parent())
        QCOMPARE(CheckOf(up), Qt::PartiallyChecked);
    // Setting the state it already has changes nothing.
    QVERIFY(!list->setData(list->index(file, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(ctx.tickedFileCount, ctx.totalFileCount - 1);
    dialog.sortByColumn(1);
    dialog.sortByColumn(0);
    // A partly ticked root asked to be checked comes out unticked, as a
    // click on its box does.
    QVERIFY(tree->setData(root, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(CheckOf(root), Qt::Unchecked);
    QCOMPARE(ctx.tickedFileCount, uint64_t{0});
    dialog.switchView();
    folders.clear();
    CollectFolders(*tree, QModelIndex(), folders);
    QVERIFY(!folders.isEmpty());
    for (const QModelIndex& folder : folders) QCOMPARE(CheckOf(folder), Qt::Unchecked);
}

// The tick marks are asked for at the screen's ratio and drawn at it; so are
// the item images. At 200 % each tick box shows the mark pixel for pixel.
void ItemModelsTest::picturesAtThePixelRatio() {
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    QCOMPARE(OpenVolume(ctx, test::Fixture(QStringLiteral("sample")).toStdString()).status,
             OpenStatus::Opened);
    QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const qreal ratio = dialog.devicePixelRatio();
    QCOMPARE(ratio, dialog.screen()->devicePixelRatio());
    QTreeView* treeView = test::Widget<QTreeView>(dialog, "tree");
    const QModelIndex root = dialog.treeModel()->rootIndex();
    QTest::mouseClick(treeView->viewport(), Qt::LeftButton, {}, test::TickBoxOf(treeView, root));

    ItemImages images;
    std::vector<qreal> asked;
    for (auto* delegate : {qobject_cast<CheckImageDelegate*>(treeView->itemDelegate()),
                           static_cast<CheckImageDelegate*>(
                               test::Widget<StripedListView>(dialog, "list")->rowDelegate())}) {
        QVERIFY(delegate);
        delegate->setCheckImages([&](Qt::CheckState state, qreal at) {
            asked.push_back(at);
            return images.tickImage(state, at);
        });
    }
    const QImage shot = treeView->viewport()->grab().toImage();
    test::Widget<StripedListView>(dialog, "list")->viewport()->grab();
    QVERIFY(!asked.empty());
    for (qreal at : asked) QCOMPARE(at, ratio);

    const QPixmap mark = images.tickImage(Qt::Checked, ratio);
    QCOMPARE(mark.devicePixelRatio(), ratio);
    QCOMPARE(mark.size(), QSize(ItemImages::kMarkWidth, ItemImages::kMarkWidth) * ratio);
    const QPixmap folder =
        dialog.treeModel()
            ->data(root, Qt::DecorationRole)
            .value<QIcon>()
            .pixmap(QSize(ItemImages::kImageSize, ItemImages::kImageSize), ratio);
    QCOMPARE(folder.devicePixelRatio(), ratio);
    QCOMPARE(folder.size(), QSize(ItemImages::kImageSize, ItemImages::kImageSize) * ratio);

    if (ratio == 2.0) {
        // The mark's inside (its frame's edge is blended with the row) as
        // drawn, pixel for pixel, in the root's tick box: a picture drawn at
        // 100 % and scaled up would not match anywhere.
        const QRect inside(2, 2, mark.width() - 4, mark.height() - 4);
        const QImage want = mark.toImage().convertToFormat(QImage::Format_ARGB32).copy(inside);
        const QImage tree = shot.convertToFormat(QImage::Format_ARGB32);
        const QPoint box =
            test::TickBoxOf(treeView, root) * 2 - QPoint(mark.width(), mark.height()) / 2;
        bool found = false;
        for (int dy = -3; dy <= 3 && !found; ++dy)
            for (int dx = -3; dx <= 3 && !found; ++dx)
                found = tree.copy(inside.translated(box + QPoint(dx, dy))) == want;
        QVERIFY(found);
    }
    test::Screenshot(&dialog, QStringLiteral("results-at-%1").arg(qRound(ratio * 100)));
}

QTEST_MAIN(ItemModelsTest)
#include "item_models_test.moc"
