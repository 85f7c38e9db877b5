/*
 * Drives the results window with simulated clicks and keys and checks what its list, tree, buttons
 * and totals lines then show. The data comes either from a compressed disk image that is unpacked
 * into a temporary folder and scanned, or from an item tree linked together by hand; one test
 * leaves the context empty. The dialog is built on a RecoveryContext, so the context is filled
 * first and has to outlive the dialog. Ticks are kept in the context's nodes, so the tests compare
 * nodes and counters there with what the widgets display. Message boxes are replaced by functions
 * handed to the dialog where an answer is needed, since a real modal box would block the run.
 */
#include <QtTest>

#include "gui_support.h"

#include <QMap>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include "browse/find.h"
#include "controls/hover_button.h"
#include "controls/striped_list.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/name_escape.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "results/folder_tree_model.h"
#include "results/item_images.h"
#include "results/item_list_model.h"
#include "results/preview_dialog.h"
#include "results/results_dialog.h"
#include "support/recording_frontend.h"

using namespace rekovo;

namespace {

// Scans tests/fixtures/NAME.img.xz.
bool ScanFixture(RecoveryContext& ctx, const QTemporaryDir& dir, const QString& name) {
    // The unpacked image lives in the caller's temporary folder, which is deleted with the
    // QTemporaryDir object. The tests declare dir before ctx, so the context is destroyed while
    // the image still exists.
    QString image = dir.filePath(name + QStringLiteral(".img"));
    QString xz =
        QStringLiteral(REKOVO_SOURCE_DIR "/tests/fixtures/") + name + QStringLiteral(".img.xz");
    // The shell is needed for the output redirection. execute() waits for it to end and returns
    // its exit code, or a negative number if it could not start or crashed, so anything but 0
    // means there is no usable image. Passing both paths to one arg() call replaces them in a
    // single pass, so a percent sign in the first path is not taken for a marker.
    if (QProcess::execute(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("xz -dc '%1' > '%2'").arg(xz, image)}) != 0)
        return false;
    if (OpenVolume(ctx, image.toStdString()).status != OpenStatus::Opened) return false;
    // Only a scan that ran to its end counts as success, so a test that wants a stopped scan
    // cannot use this helper and does these steps itself.
    return RunScan(ctx, DriveSource::Mounted) == OperationOutcome::Completed;
}

// Scans the sample image the program offers a first-time user.
bool ScanSample(RecoveryContext& ctx, const QTemporaryDir& dir) {
    return ScanFixture(ctx, dir, QStringLiteral("sample"));
}

// Appends the new node as the last child of parent, so children stay in the order of the calls.
// parent must not be null. Each call walks the whole sibling chain, which is fine for the few
// hundred nodes built here.
ItemNode* Add(RecoveryContext& ctx, ItemNode* parent, const QString& name, uint8_t flags,
              uint64_t size = 0) {
    ItemNode* node = ctx.itemTree.newNode();
    // The UTF-16 string is a temporary that is gone after this statement, so the node takes what
    // the tree's name store returns for it.
    node->name = ctx.itemTree.names().keep(name.toStdU16String());
    node->flags = flags;
    node->size = size;
    node->parent = parent;
    // slot points at the link to fill, not at a node: first the parent's firstChild, then each
    // nextSibling. A parent without children therefore needs no case of its own, because the loop
    // ends at once and firstChild itself is set.
    ItemNode** slot = &parent->firstChild;
    while (*slot) slot = &(*slot)->nextSibling;
    *slot = node;
    return node;
}

// A folder of 400 files with a folder "Deep" after them holding the one
// file the find tests look for.
void BuildWideTree(RecoveryContext& ctx) {
    // The root is made by hand because Add() writes into a parent, and the root has none.
    ctx.rootItem = ctx.itemTree.newNode();
    ctx.rootItem->name = ctx.itemTree.names().keep(u".");
    ctx.rootItem->flags = ITEM_PRESENT | ITEM_FOLDER;
    ItemNode* wide = Add(ctx, ctx.rootItem, QStringLiteral("Wide"), ITEM_PRESENT | ITEM_FOLDER);
    // The number is padded to three digits, giving file000.txt to file399.txt, so order by name
    // and order by number agree. The size is the same number, 0 to 399.
    for (int i = 0; i < 400; ++i)
        Add(ctx, wide, QStringLiteral("file%1.txt").arg(i, 3, 10, QChar(u'0')), ITEM_PRESENT, i);
    // Deep comes after the 400 files, and needle.doc after 300 others inside it. A hit thus lies
    // in a folder two levels down and, in tree order, at the last of 301 rows.
    ItemNode* deep = Add(ctx, wide, QStringLiteral("Deep"), ITEM_PRESENT | ITEM_FOLDER);
    for (int i = 0; i < 300; ++i)
        Add(ctx, deep, QStringLiteral("other%1.bin").arg(i, 3, 10, QChar(u'0')), ITEM_PRESENT, i);
    Add(ctx, deep, QStringLiteral("needle.doc"), ITEM_PRESENT, 5);
    Add(ctx, ctx.rootItem, QStringLiteral("Lost"), ITEM_FOLDER | ITEM_PRESENT);
}

// Reads the display text of column 0 from top to bottom, so the result reflects the folder listed,
// the view mode and the sort order. It is the text as shown, which can differ from the node's name
// when that holds hidden marks.
QStringList ListNames(ResultsDialog& dialog) {
    QStringList names;
    ItemListModel* model = dialog.listModel();
    for (int row = 0; row < model->rowCount({}); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// The tree's current folder is not necessarily the one the list shows: moving with the arrow keys
// changes the first and leaves the second. With no current index the result is an empty string.
QString CurrentTreeName(ResultsDialog& dialog) {
    return test::Widget<QTreeView>(dialog, "tree")->currentIndex().data().toString();
}

// A box runner that keeps the text of the last box and answers OK.
MessageBoxRunner KeepLastBox(QString* text) {
    // The function writes through a pointer, so the QString has to outlive the dialog that holds
    // it; declare it before the dialog.
    return [text](QWidget*, const QString& shown, const QString&, Icon, Buttons) {
        *text = shown;
        return Answer::Ok;
    };
}

void SaveScreenshot(QWidget& widget, const QString& name) {
    QString folder = qEnvironmentVariable("REKOVO_SCREENSHOTS");
    // Without the environment variable the pictures are skipped, so ordinary runs write no files.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QApplication::processEvents();  // layouts follow the last text changes
    // QVERIFY returns only from this helper. A failed save marks the running test as failed, but
    // the calling test goes on with its next statement.
    QVERIFY(widget.grab().save(folder + QLatin1Char('/') + name));
}

}  // namespace

// QTest calls each private slot as a test of its own, and a slot whose name ends in _data supplies
// the rows for the test it is named after. The class holds no fields: each test builds its own
// context and dialog, so none depends on what another one left behind.
class ResultsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheRootWithNothingTicked();
    void viewSwitchShowsDeletedItemsOnly();
    void everyAltKeyIsOnce();
    void sortingFlipsAndStartsDescendingOnName();
    void sortingOtherColumnsBothWays();
    void findHitInCollapsedFolderIsHighlightedAndScrolledIntoView();
    void findNextToTheEndSaysNotFound();
    void keyboardNavigation();
    void tickBoxClicksAndSave();
    void doubleClickOnFolderIconOpensIt();
    void doubleClickOnATreeTickBoxOnlyTicks();
    void longNamesGetTheRoomAndShowWholeInTheTip();
    void leavingAsksFirst_data();
    void leavingAsksFirst();
    void contextMenuSelectsAndGreysPreview();
    void emptyViewShowsTheEmptyText();
    void screenshotsOfTheSample();
    void hiddenMarksInNamesAreShownVisibly();
    void partialListIsSaidAboveIt();
    void streamsShowOnlyWhenAsked();
    void tickHintGreetsOnlyWhenAsked_data();
    void tickHintGreetsOnlyWhenAsked();
};

void ResultsDialogTest::opensOnTheRootWithNothingTicked() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantrel Rekovo"));
    QCOMPARE(dialog.size(), QSize(650, 500));
    QCOMPARE(CurrentTreeName(dialog), QStringLiteral("Root"));
    QVERIFY(!test::Widget<QPushButton>(dialog, "save")->isEnabled());
    QVERIFY(!test::Widget<HoverButton>(dialog, "findNext")->isEnabled());
    QCOMPARE(dialog.totalsLine(4), QStringLiteral("Selected Folder(s) : [0]"));
    QCOMPARE(dialog.totalsLine(5), QStringLiteral("Selected Data        : [0.00 KB]"));
    QVERIFY(ListNames(dialog).contains(QStringLiteral("Documents")));
    // The dialog is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() tells whether the label would appear once the dialog does.
    QVERIFY(!test::Widget<QLabel>(dialog, "partialLine")->isVisibleTo(&dialog));
    QCOMPARE(test::Widget<StripedListView>(dialog, "list")->header()->count(), 5);
    QCOMPARE(dialog.listModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Access Date"));
}

// Goes to the deleted-only view and back through the button itself, keeping the first list of
// names to compare with at the end.
void ResultsDialogTest::viewSwitchShowsDeletedItemsOnly() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    QStringList all = ListNames(dialog);
    QVERIFY(all.contains(QStringLiteral("Music")));
    QTest::mouseClick(test::Widget<QPushButton>(dialog, "view"), Qt::LeftButton);
    QCOMPARE(dialog.view(), ViewMode::DeletedOnly);
    // The button names the view a click leads to, not the present one: "Show &All" while only
    // deleted items are listed.
    QCOMPARE(test::Widget<QPushButton>(dialog, "view")->text(), QStringLiteral("Show &All"));
    QStringList deleted = ListNames(dialog);
    QVERIFY(!deleted.contains(QStringLiteral("Music")));  // nothing deleted in it
    QVERIFY(deleted.contains(QStringLiteral("Old Projects")));
    QVERIFY(deleted.contains(QStringLiteral("Documents")));  // holds deleted files
    // Every row has to carry the mark, so Documents, which is listed for the deleted files it
    // holds, needs it as well.
    for (int row = 0; row < dialog.listModel()->rowCount({}); ++row)
        QVERIFY(dialog.listModel()->nodeAt(row)->deletedMark);
    QTest::mouseClick(test::Widget<QPushButton>(dialog, "view"), Qt::LeftButton);
    QCOMPARE(dialog.view(), ViewMode::AllItems);
    QCOMPARE(test::Widget<QPushButton>(dialog, "view")->text(), QStringLiteral("Show &Deleted"));
    // Compares the full lists, so going back must restore the same rows in the same order.
    QCOMPARE(ListNames(dialog), all);
    QVERIFY(!test::Widget<HoverButton>(dialog, "findNext")->isEnabled());
}

// Every Alt key of the window belongs to one control, so Alt+S reaches Save.
void ResultsDialogTest::everyAltKeyIsOnce() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    QMap<QChar, QString> owners;
    // findChildren() searches all levels below the dialog, and check boxes are abstract buttons
    // too, so their keys are compared with those of the push buttons.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        const QString text = button->text();
        // The character after an ampersand is the key. In "Show &Deleted" the ampersand is at 5,
        // the key is D at 6, and the search resumes at 7 and finds nothing more. The size check
        // leaves out an ampersand that ends the text, since no key follows it.
        for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
             at = text.indexOf(QLatin1Char('&'), at + 2)) {
            // Lower case makes &S and &s the same key, as they are on the keyboard.
            const QChar key = text.at(at + 1).toLower();
            QVERIFY2(!owners.contains(key), qPrintable(owners.value(key) + " and " + text));
            owners.insert(key, text);
        }
    }
    // The label is compared exactly, with its trailing space. This also shows that the loop really
    // met the Save button.
    QCOMPARE(owners.value(QLatin1Char('s')), QStringLiteral("&Save "));
}

// The first sort on the name column gives descending order, unlike the other columns, which start
// ascending. A second sort on it flips the order.
void ResultsDialogTest::sortingFlipsAndStartsDescendingOnName() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    QHeaderView* header = test::Widget<StripedListView>(dialog, "list")->header();
    // A header is a scroll area, so the click goes to its viewport, and the position is given in
    // that viewport's coordinates.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QStringList names = ListNames(dialog);
    QStringList descending = names;
    // The expected order is made from the listed names themselves, so it does not depend on what
    // the sample contains. The comparison is strict, as std::sort requires, and ignores case as
    // the list is expected to.
    std::sort(descending.begin(), descending.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) > 0;
    });
    QCOMPARE(names, descending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    dialog.sortByColumn(0);
    QStringList ascending = descending;
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(ListNames(dialog), ascending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

// Sorts the Documents folder by size and by date, then checks that a tick belongs to the item and
// not to the row it was set on.
void ResultsDialogTest::sortingOtherColumnsBothWays() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    ItemNode* documents = nullptr;
    for (int row = 0; row < dialog.listModel()->rowCount({}); ++row)
        if (dialog.listModel()->index(row, 0).data().toString() == QStringLiteral("Documents"))
            documents = dialog.listModel()->nodeAt(row);
    QVERIFY(documents);
    test::Widget<QTreeView>(dialog, "tree")
        ->setCurrentIndex(dialog.treeModel()->indexOf(documents));
    // Return is what opens the current folder in the list. Selecting it in the tree alone leaves
    // the list as it was, as keyboardNavigation checks for the arrow keys.
    QTest::keyClick(test::Widget<QTreeView>(dialog, "tree"), Qt::Key_Return);
    ItemListModel* model = dialog.listModel();
    // A list of one row or none counts as sorted in both directions, so the checks below need
    // several rows to mean anything.
    QVERIFY(model->rowCount({}) > 3);
    auto sizes = [&] {
        std::vector<uint64_t> out;
        for (int row = 0; row < model->rowCount({}); ++row) out.push_back(model->nodeAt(row)->size);
        return out;
    };
    dialog.sortByColumn(1);  // another column: ascending first
    std::vector<uint64_t> up = sizes();
    QVERIFY(std::is_sorted(up.begin(), up.end()));
    // The size cell shows the node's size as plain digits, without a unit or separators.
    QCOMPARE(model->index(0, 1).data().toString(), QString::number(up.front()));
    dialog.sortByColumn(1);
    std::vector<uint64_t> down = sizes();
    // Running backwards over the values and finding them ascending means they descend from the top
    // row down. Equal sizes are allowed.
    QVERIFY(std::is_sorted(down.rbegin(), down.rend()));
    dialog.sortByColumn(2);
    for (int row = 1; row < model->rowCount({}); ++row)
        QVERIFY(model->nodeAt(row - 1)->lastDate <= model->nodeAt(row)->lastDate);
    // Each row keeps its own tick after sorting.
    ItemNode* first = model->nodeAt(0);
    QTest::keyClick(test::Widget<StripedListView>(dialog, "list"), Qt::Key_Down);
    // Makes row 0 current again, whichever row the Down key led to, because Space acts on the
    // current row and the node in first is at row 0.
    test::Widget<StripedListView>(dialog, "list")->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(test::Widget<StripedListView>(dialog, "list"), Qt::Key_Space);
    QCOMPARE(first->ticked, uint8_t{1});
    // Sorting by the same column again reverses the order, so the ticked item may land on another
    // row. From here on it is looked up by its node.
    dialog.sortByColumn(2);
    QCOMPARE(model->nodeAt(model->rowOf(first))->ticked, uint8_t{1});
    // The node stores 1 for ticked, while the check state role uses Qt's own value, which is 2 for
    // Qt::Checked.
    QCOMPARE(model->index(model->rowOf(first), 0).data(Qt::CheckStateRole).toInt(),
             int{Qt::Checked});
}

void ResultsDialogTest::findHitInCollapsedFolderIsHighlightedAndScrolledIntoView() {
    RecoveryContext ctx;
    BuildWideTree(ctx);
    ResultsDialog dialog(ctx);
    // The window has to be on screen before the search, since the later checks on expanding and
    // scrolling need a list that has been laid out.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    FindCriteria criteria;
    criteria.pattern = u"needle.*";
    dialog.runSearch(criteria);
    QCOMPARE(CurrentTreeName(dialog), QStringLiteral("Deep"));
    // The current folder is Deep, so its parent is Wide. Wide must have been opened by the search,
    // or the selected row would be hidden.
    QVERIFY(test::Widget<QTreeView>(dialog, "tree")
                ->isExpanded(test::Widget<QTreeView>(dialog, "tree")->currentIndex().parent()));
    QVERIFY(test::Widget<HoverButton>(dialog, "findNext")->isEnabled());
    ItemListModel* model = dialog.listModel();
    // 300 files named other000.bin to other299.bin plus needle.doc.
    QCOMPARE(model->rowCount({}), 301);
    int row = model->rowOf(dialog.findHit());
    QCOMPARE(model->index(row, 0).data().toString(), QStringLiteral("needle.doc"));
    QVERIFY(model->index(row, 0).data(kHighlightRole).toBool());
    // Relies on the hit not being at row 0. In tree order it is row 300, but in ascending name
    // order it would come before other000.bin and be first.
    QVERIFY(!model->index(0, 0).data(kHighlightRole).toBool());
    // visualRect() is in viewport coordinates, so it can be compared with the viewport's own
    // rectangle. Testing the centre accepts a row that is partly cut off at the edge.
    QRect shown = test::Widget<StripedListView>(dialog, "list")->visualRect(model->index(row, 0));
    QVERIFY(
        test::Widget<StripedListView>(dialog, "list")->viewport()->rect().contains(shown.center()));
    SaveScreenshot(dialog, QStringLiteral("results-find-wide.png"));
    // Sorting keeps the hit highlighted wherever it goes.
    dialog.sortByColumn(0);
    // findHit() gives a node, so its row is asked for again after the sort; the earlier row number
    // may now belong to another item.
    QVERIFY(model->index(model->rowOf(dialog.findHit()), 0).data(kHighlightRole).toBool());
}

void ResultsDialogTest::tickHintGreetsOnlyWhenAsked_data() {
    QTest::addColumn<bool>("show");
    QTest::newRow("after a scan") << true;
    QTest::newRow("after a save") << false;
}

// The hint leaves the window usable: it is no modal box.
void ResultsDialogTest::tickHintGreetsOnlyWhenAsked() {
    QFETCH(bool, show);
    RecoveryContext ctx;
    BuildWideTree(ctx);
    ResultsDialog dialog(ctx, ShowMessageBox,
                         show ? ResultsDialog::TickHint::Show : ResultsDialog::TickHint::Hide);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Runs the event loop for a moment, so a hint that opens only after the window appears has
    // time to do so. In the row without a hint, this also gives an unwanted one the chance to show
    // up.
    QTest::qWait(20);
    QStringList hints;
    // The hint is a window of its own, so it is looked for among all top-level widgets. The call
    // returns a list by value, so closing a box inside the loop does not disturb it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            hints << box->text();
            QVERIFY(!box->isModal());
            // Closed here so that the box does not stay open into the tests that follow.
            box->close();
        }
    const QString hint = QStringLiteral(
        "Check the files/folders that you want\nto recover and click \"Save\" button");
    // Comparing whole lists also catches a hint shown twice, which a check for presence alone
    // would let pass.
    QCOMPARE(hints, show ? QStringList{hint} : QStringList{});
}

// needle.doc is the only name in the tree that matches *.doc, so the first search hits it and the
// next step runs past the end.
void ResultsDialogTest::findNextToTheEndSaysNotFound() {
    RecoveryContext ctx;
    BuildWideTree(ctx);
    QString shown;
    ResultsDialog dialog(ctx, KeepLastBox(&shown));
    FindCriteria criteria;
    criteria.pattern = u"*.doc";
    dialog.runSearch(criteria);
    QVERIFY(test::Widget<HoverButton>(dialog, "findNext")->isEnabled());
    dialog.findNext();
    QCOMPARE(shown, QStringLiteral("Search item not found"));
    // Reaching the end clears the hit and greys Find Next, so a new search is needed to go on.
    QVERIFY(!test::Widget<HoverButton>(dialog, "findNext")->isEnabled());
    QCOMPARE(dialog.findHit(), nullptr);
    dialog.findNext();  // disabled: nothing happens, no box
}

void ResultsDialogTest::keyboardNavigation() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTreeView* tree = test::Widget<QTreeView>(dialog, "tree");
    tree->setFocus();
    QStringList rootRows = ListNames(dialog);
    // The Space key ignores the root, although a click on the root's tick box ticks everything, as
    // tickBoxClicksAndSave shows.
    QTest::keyClick(tree, Qt::Key_Space);  // on the root: nothing
    QVERIFY(!test::Widget<QPushButton>(dialog, "save")->isEnabled());
    QTest::keyClick(tree, Qt::Key_Down);
    QString selected = CurrentTreeName(dialog);
    QVERIFY(selected != QStringLiteral("Root"));
    QCOMPARE(ListNames(dialog), rootRows);  // arrows alone do not refill the list
    QTest::keyClick(tree, Qt::Key_Return);
    // After Return the list shows the node behind the tree's current index, so the two agree
    // again.
    QCOMPARE(dialog.listModel()->folder(), FolderTreeModel::nodeOf(tree->currentIndex()));
    QVERIFY(ListNames(dialog) != rootRows);
    QTest::keyClick(tree, Qt::Key_Space);  // all-items rule on a folder
    QVERIFY(FolderTreeModel::nodeOf(tree->currentIndex())->ticked);
    QVERIFY(test::Widget<QPushButton>(dialog, "save")->isEnabled());
    // The second Space takes back what the first ticked. The totals line has to read 0 as well,
    // which would expose a counter that was not brought down again.
    QTest::keyClick(tree, Qt::Key_Space);
    QVERIFY(!test::Widget<QPushButton>(dialog, "save")->isEnabled());
    QCOMPARE(dialog.totalsLine(3), QStringLiteral("Selected File(s)      : [0]"));
    // Space in the list toggles the selected row.
    test::Widget<StripedListView>(dialog, "list")->setFocus();
    // Space toggles the current row, so one has to be made current first.
    test::Widget<StripedListView>(dialog, "list")->setCurrentIndex(dialog.listModel()->index(0, 0));
    QTest::keyClick(test::Widget<StripedListView>(dialog, "list"), Qt::Key_Space);
    QVERIFY(dialog.listModel()->nodeAt(0)->ticked);
    QVERIFY(test::Widget<QPushButton>(dialog, "save")->isEnabled());
    QTest::keyClick(test::Widget<StripedListView>(dialog, "list"), Qt::Key_Space);
    QVERIFY(!dialog.listModel()->nodeAt(0)->ticked);
}

// Ticks everything and nothing through the root's box, then ticks one row of the list and follows
// a click on Save to its outcome.
void ResultsDialogTest::tickBoxClicksAndSave() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTreeView* tree = test::Widget<QTreeView>(dialog, "tree");
    QModelIndex root = dialog.treeModel()->rootIndex();
    // TickBoxOf() gives a point in the viewport, which is why the click is sent to the viewport
    // and not to the tree itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, test::TickBoxOf(tree, root));
    // A tick on the root covers everything below it, so both counters in the context must reach
    // their totals. The second click must bring the folder counter back to 0.
    QCOMPARE(ctx.tickedFolderCount, ctx.totalFolderCount);
    QCOMPARE(ctx.tickedFileCount, ctx.totalFileCount);
    QVERIFY(test::Widget<QPushButton>(dialog, "save")->isEnabled());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, test::TickBoxOf(tree, root));
    QCOMPARE(ctx.tickedFolderCount, uint64_t{0});
    QVERIFY(!test::Widget<QPushButton>(dialog, "save")->isEnabled());
    QModelIndex row = dialog.listModel()->index(0, 0);
    QTest::mouseClick(test::Widget<StripedListView>(dialog, "list")->viewport(), Qt::LeftButton, {},
                      test::TickBoxOf(test::Widget<StripedListView>(dialog, "list"), row));
    QVERIFY(dialog.listModel()->nodeAt(0)->ticked);
    bool asked = false;
    // The window asks for the save through a signal, and the receiver accepts it with
    // acceptSave(). Both live in the same thread, so the function runs during the click and asked
    // is already set when it is checked.
    connect(&dialog, &ResultsDialog::saveRequested, this, [&] {
        asked = true;
        dialog.acceptSave();
    });
    QTest::mouseClick(test::Widget<QPushButton>(dialog, "save"), Qt::LeftButton);
    QVERIFY(asked);
    QCOMPARE(dialog.outcome(), ResultsDialog::Outcome::Save);
}

// In the list only the icon of a folder opens it on a double click; the same gesture on the name
// must change nothing.
void ResultsDialogTest::doubleClickOnFolderIconOpensIt() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ItemListModel* model = dialog.listModel();
    int row = 0;
    while (!model->nodeAt(row)->isFolder()) ++row;
    ItemNode* folder = model->nodeAt(row);
    QAbstractItemView* list = test::Widget<StripedListView>(dialog, "list");
    // Twenty pixels right of the cell's centre is meant to fall on the name, away from the tick
    // box and icon at the left.
    QPoint onName = list->visualRect(model->index(row, 0)).center() + QPoint(20, 0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onName);
    QVERIFY(model->folder() != folder);  // on the name: nothing
    // Asks the style where it draws the icon, so the point stays right under another style or icon
    // size.
    QPoint onIcon = test::CellPartOf(list, model->index(row, 0), QStyle::SE_ItemViewItemDecoration);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onIcon);
    QCOMPARE(model->folder(), folder);
    // Opening a folder from the list also moves the tree's selection to it.
    QCOMPARE(FolderTreeModel::nodeOf(test::Widget<QTreeView>(dialog, "tree")->currentIndex()),
             folder);
}

void ResultsDialogTest::doubleClickOnATreeTickBoxOnlyTicks() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ItemNode* documents = nullptr;
    for (int row = 0; row < dialog.listModel()->rowCount({}); ++row)
        if (dialog.listModel()->index(row, 0).data().toString() == QStringLiteral("Documents"))
            documents = dialog.listModel()->nodeAt(row);
    QVERIFY(documents);
    QTreeView* tree = test::Widget<QTreeView>(dialog, "tree");
    QModelIndex index = dialog.treeModel()->indexOf(documents);
    // The folder must have children and start closed. Otherwise it could not expand, and the check
    // after the double click would prove nothing.
    QVERIFY(dialog.treeModel()->hasChildren(index));
    QVERIFY(!tree->isExpanded(index));
    // Through the window, as the system sends it: press, release, then a
    // press that is the double click's.
    auto doubleClick = [&](QPoint at) {
        // The events go to the native window, which exists once the dialog has been shown, so the
        // point is converted from viewport to dialog coordinates.
        QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, {},
                           tree->viewport()->mapTo(&dialog, at));
    };
    doubleClick(test::TickBoxOf(tree, index));
    QVERIFY(!tree->isExpanded(index));
    // Each click toggles, as a check box's does: ticked, then unticked.
    QCOMPARE(documents->ticked, uint8_t{0});
    // The double click ticked and then unticked the folder, so nothing is selected and Save stays
    // greyed.
    QVERIFY(!test::Widget<QPushButton>(dialog, "save")->isEnabled());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, test::TickBoxOf(tree, index));
    QCOMPARE(documents->ticked, uint8_t{1});
    // On the name a double click still opens the folder, and ticks nothing.
    doubleClick(tree->visualRect(index).center());
    QVERIFY(tree->isExpanded(index));
    QCOMPARE(documents->ticked, uint8_t{1});
}

// A folder whose files differ only near the end of long names.
void BuildLongNames(RecoveryContext& ctx) {
    ctx.rootItem = ctx.itemTree.newNode();
    ctx.rootItem->name = ctx.itemTree.names().keep(u".");
    ctx.rootItem->flags = ITEM_PRESENT | ITEM_FOLDER;
    // Album gets one folder first and then 40 files, so in tree order row 0 is the folder and row
    // 1 the file of day 01. The tooltip checks rely on that.
    ItemNode* album = Add(ctx, ctx.rootItem, QStringLiteral("Album"), ITEM_PRESENT | ITEM_FOLDER);
    Add(ctx, album,
        QStringLiteral("Holiday photos from the summer at the lake with the whole family"),
        ITEM_PRESENT | ITEM_FOLDER);
    // The names run from "day 01.jpg" to "day 40.jpg" and differ in those two digits only, so a
    // name cut at its end would look the same on many rows. The sizes run from 1001 to 1040.
    for (int i = 1; i <= 40; ++i)
        Add(ctx, album,
            QStringLiteral("Holiday at the lake with the whole family, day %1.jpg")
                .arg(i, 2, 10, QChar(u'0')),
            ITEM_PRESENT, 1000 + i);
}

void ResultsDialogTest::longNamesGetTheRoomAndShowWholeInTheTip() {
    RecoveryContext ctx;
    BuildLongNames(ctx);
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    test::Widget<QTreeView>(dialog, "tree")
        ->setCurrentIndex(dialog.treeModel()->indexOf(ctx.rootItem->firstChild));
    QTest::keyClick(test::Widget<QTreeView>(dialog, "tree"), Qt::Key_Return);
    StripedListView* list = test::Widget<StripedListView>(dialog, "list");
    QHeaderView* header = list->header();
    // Eliding in the middle keeps both ends of a name visible, and with them the day number and
    // the extension.
    QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
    // Name keeps its first width at least; the room a wider window gives
    // goes to it, and the columns fill the list.
    const int narrow = list->columnWidth(0);
    QVERIFY(narrow >= 150);
    // Either the window is too small and the name column sits at its least width of 150, with the
    // columns free to run past the list, or they fill the list exactly.
    QVERIFY(narrow == 150 || header->length() == list->viewport()->width());
    const int others =
        list->columnWidth(1) + list->columnWidth(2) + list->columnWidth(3) + list->columnWidth(4);
    dialog.resize(1400, 600);
    // Lets the resize and the layout that follows it take effect before any width is read.
    QApplication::processEvents();
    QCOMPARE(header->length(), list->viewport()->width());
    // The window opens 650 wide and grows by 750. Asking for more than 200 leaves room for a start
    // at the minimum, where part of the gain first goes into bringing all columns into view.
    QVERIFY(list->columnWidth(0) > narrow + 200);
    QCOMPARE(
        list->columnWidth(1) + list->columnWidth(2) + list->columnWidth(3) + list->columnWidth(4),
        others);
    SaveScreenshot(dialog, QStringLiteral("results-long-names.png"));
    // The tip of a name cell holds the whole name; a file's also says how to preview.
    ItemListModel* model = dialog.listModel();
    QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Holiday photos from the summer at the lake with the whole family"));
    QCOMPARE(model->index(1, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Holiday at the lake with the whole family, day 01.jpg\nDouble click "
                            "on file to preview"));
    QCOMPARE(model->index(1, 1).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Double click on file to preview"));
    // A folder's other cells give no value at all, not an empty text, so there is no tip to show
    // for them.
    QVERIFY(!model->index(0, 1).data(Qt::ToolTipRole).isValid());
}

void ResultsDialogTest::leavingAsksFirst_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit") << QStringLiteral("exit");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("close box") << QStringLiteral("close");
}

void ResultsDialogTest::leavingAsksFirst() {
    QFETCH(QString, how);
    RecoveryContext ctx;
    BuildWideTree(ctx);
    QStringList asked;
    // Captured by reference, so setting it to Yes further down changes what the same box function
    // answers on the second attempt.
    Answer answer = Answer::No;
    ResultsDialog dialog(ctx, [&](QWidget* owner, const QString& text, const QString& caption,
                                  Icon icon, Buttons buttons) {
        asked << caption + QStringLiteral(": ") + text;
        // A box of the wrong kind is reported as an extra entry in asked, which makes the
        // comparison below fail with a readable text. QVERIFY could not be used here, because it
        // returns without a value and this function has to return an answer.
        if (owner != &dialog || icon != Icon::Question || buttons != Buttons::YesNo)
            asked << QStringLiteral("wrong box");
        return answer;
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto leave = [&] {
        if (how == QStringLiteral("exit")) {
            test::ButtonTexted(&dialog, QStringLiteral("&Exit"))->click();
        } else if (how == QStringLiteral("esc")) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            // close() sends the dialog a close event, as the close box in the title bar does.
            dialog.close();
        }
    };
    leave();
    QCOMPARE(asked, QStringList{QStringLiteral(
                        "Confirm: Do you want to exit?\nWhat the scan found will be lost.")});
    QVERIFY(dialog.isVisible());  // No: the window stays, with what it found
    QVERIFY(ctx.rootItem->firstChild);
    answer = Answer::Yes;
    leave();
    // One more entry, so each attempt to leave asks exactly once.
    QCOMPARE(asked.size(), 2);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.outcome(), ResultsDialog::Outcome::Exit);
}

// The texts of the menu a right click on `row` opens; `pick` is triggered.
QStringList MenuOf(ResultsDialog& dialog, int row, const QString& pick, bool* previewEnabled) {
    QStringList texts;
    // The timer is set before the menu exists. Opening the menu blocks in an event loop of its
    // own, and the timer fires inside that loop, while sendEvent() below has not yet returned.
    // That is how texts is filled before it is returned.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            // Written only if the menu has a Preview entry, so for a folder row the caller's value
            // stays as it was.
            if (action->text() == QStringLiteral("&Preview")) *previewEnabled = action->isEnabled();
            if (action->text() == pick) chosen = action;
        }
        // Triggering an action from code does not close its menu, so the menu is closed by hand.
        // Otherwise its event loop would go on and sendEvent() would not return.
        menu->close();
        if (chosen) chosen->trigger();
    });
    QAbstractItemView* list = test::Widget<StripedListView>(dialog, "list");
    // Column 1 lies clear of the tick box and the icon, so only the row matters. The event needs
    // the position both within the viewport and on the screen.
    QPoint at = list->visualRect(dialog.listModel()->index(row, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return texts;
}

void ResultsDialogTest::contextMenuSelectsAndGreysPreview() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ItemListModel* model = dialog.listModel();
    int folder = 0;
    while (!model->nodeAt(folder)->isFolder()) ++folder;
    bool preview = false;
    // A folder row offers a single entry, whose text turns from Select to Deselect once the item
    // is ticked.
    QCOMPARE(MenuOf(dialog, folder, QStringLiteral("&Select Item"), &preview),
             QStringList{QStringLiteral("&Select Item")});
    QVERIFY(model->nodeAt(folder)->ticked);
    QVERIFY(test::Widget<QPushButton>(dialog, "save")->isEnabled());
    QCOMPARE(MenuOf(dialog, folder, QStringLiteral("&Deselect Item"), &preview),
             QStringList{QStringLiteral("&Deselect Item")});
    QVERIFY(!model->nodeAt(folder)->ticked);
    // A file row offers a preview, greyed while a preview window is open.
    test::Widget<QTreeView>(dialog, "tree")
        ->setCurrentIndex(dialog.treeModel()->indexOf(model->nodeAt(folder)));
    // The list now holds that folder's contents, so the row number in folder no longer refers to
    // the same item.
    QTest::keyClick(test::Widget<QTreeView>(dialog, "tree"), Qt::Key_Return);
    int file = 0;
    while (file < model->rowCount({}) && model->nodeAt(file)->isFolder()) ++file;
    // The loop also ends when there is no file at all; this check stops the test before such a row
    // is used.
    QVERIFY(file < model->rowCount({}));
    ItemNode* requested = nullptr;
    connect(&dialog, &ResultsDialog::previewRequested, this, [&](ItemNode* n) { requested = n; });
    MenuOf(dialog, file, QStringLiteral("&Preview"), &preview);
    QVERIFY(preview);
    QCOMPARE(requested, model->nodeAt(file));
    // A plain widget stands in for the preview window. It is not shown, so the greying follows
    // from setPreviewWindow() and not from what is on screen.
    QWidget previewWindow;
    dialog.setPreviewWindow(&previewWindow);
    // preview is still true from the previous call, so it becomes false only if the menu has a
    // Preview entry and that entry is greyed.
    MenuOf(dialog, file, QString(), &preview);
    QVERIFY(!preview);
}

void ResultsDialogTest::emptyViewShowsTheEmptyText() {
    RecoveryContext ctx;
    ResultsDialog dialog(ctx);  // no tree at all
    QCOMPARE(dialog.listModel()->rowCount({}), 0);
    QCOMPARE(test::Widget<StripedListView>(dialog, "list")->emptyText(),
             QStringLiteral("No item to display in this view"));
    // With no tree at all the folder total still reads 1, while the file total reads 0.
    QCOMPARE(dialog.totalsLine(1), QStringLiteral("Total Folder(s) : [1]"));
    QCOMPARE(dialog.totalsLine(0), QStringLiteral("Total File(s)      : [0]"));
}

// Walks the window through its main states for pictures. With no screenshot folder set, what is
// left to check is that the sample scans, the window appears and a search for *.jpg finds
// something.
void ResultsDialogTest::screenshotsOfTheSample() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanSample(ctx, dir));
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    test::Widget<QTreeView>(dialog, "tree")->expandAll();
    SaveScreenshot(dialog, QStringLiteral("results-all.png"));
    dialog.switchView();
    test::Widget<QTreeView>(dialog, "tree")->expandAll();
    SaveScreenshot(dialog, QStringLiteral("results-deleted.png"));
    // Returns to the view of all items, so the search does not run on the deleted ones alone.
    dialog.switchView();
    FindCriteria criteria;
    criteria.pattern = u"*.jpg";
    dialog.runSearch(criteria);
    QVERIFY(dialog.findHit());
    QModelIndex any = dialog.listModel()->index(0, 0);
    test::Widget<StripedListView>(dialog, "list")->setCurrentIndex(any);
    QTest::keyClick(test::Widget<StripedListView>(dialog, "list"), Qt::Key_Space);
    SaveScreenshot(dialog, QStringLiteral("results-find.png"));
}

// Names whose bidirectional marks would make "gpj.exe" show as "exe.jpg":
// the list, the tree and the preview's title show each mark as its escape.
void ResultsDialogTest::hiddenMarksInNamesAreShownVisibly() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanFixture(ctx, dir, QStringLiteral("hidden-names-fat")));
    ResultsDialog dialog(ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList names = ListNames(dialog);
    for (const char* shown :
         {"photo\\u202egpj.exe", "isolate\\u2066x\\u2069.txt", "marks\\u200f\\u061c.txt",
          "csi\\u009b2J.txt", "del\\x7f.txt", "rlo\\u202edir"})
        QVERIFY2(names.contains(QString::fromUtf8(shown)), qPrintable(names.join(u'|')));
    // Looks at every character of every listed name, so a mark in a name missing from the list
    // above is caught too.
    for (const QString& name : names)
        for (QChar c : name) QVERIFY2(!IsHiddenCharacter(c.unicode()), qPrintable(name));

    // Reads the folders through the view's own model. Row 0 at the top is the root, and the
    // folders to check are its children.
    QAbstractItemModel* tree = test::Widget<QTreeView>(dialog, "tree")->model();
    const QModelIndex root = tree->index(0, 0);
    QStringList folders;
    for (int row = 0; row < tree->rowCount(root); ++row)
        folders << tree->index(row, 0, root).data().toString();
    QVERIFY2(folders.contains(QStringLiteral("rlo\\u202edir")), qPrintable(folders.join(u'|')));
    test::Widget<QTreeView>(dialog, "tree")->expandAll();
    SaveScreenshot(dialog, QStringLiteral("results-hidden-marks.png"));

    ItemListModel* model = dialog.listModel();
    // names was read in row order and the list has not been sorted since, so a position in it is
    // also a row number.
    const ItemNode* photo =
        model->nodeAt(static_cast<int>(names.indexOf(QStringLiteral("photo\\u202egpj.exe"))));
    QVERIFY(photo);
    // Only the display is escaped: the node keeps the single character U+202E.
    QCOMPARE(photo->name, std::u16string(u"photo\u202Egpj.exe"));  // the real name stays
    QtFrontend frontend;
    QWidget* preview = ShowPreview(ctx, frontend, *photo, &dialog);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("photo\\u202egpj.exe"));
    preview->close();  // deletes it
}

namespace {

// Stops the scan at its first progress step, as Stop would.
class StopAtFirstProgress : public RecordingFrontend {
public:
    explicit StopAtFirstProgress(RecoveryContext& ctx) : ctx_(ctx) {}
    void progress(uint32_t done, uint32_t total) override {
        RecordingFrontend::progress(done, total);
        // Called from within the scan's own progress report, so the scan is stopped part way. Each
        // further report before it ends asks again. The base class gets the call first, so the
        // step is still recorded.
        StopOperation(ctx_);
    }

private:
    RecoveryContext& ctx_;
};

}  // namespace

// The sample cut 12 MiB short of what its boot sector says, scanned whole and
// stopped: the window opens with the lines that say what the list lacks.
void ResultsDialogTest::partialListIsSaidAboveIt() {
    // The sample describes a volume of 36 MiB and the image is cut to 24, which leaves the 12.0 MB
    // named in this line.
    const QString cutLine = QStringLiteral(
        "The volume runs 12.0 MB past the end of the image: items there cannot be read.");
    // The first pass scans the cut image to its end, the second is stopped as well, so each line
    // is seen alone or together with the other as the state requires.
    for (const bool stop : {false, true}) {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("sample.img"));
        const QString xz = QStringLiteral(REKOVO_SOURCE_DIR "/tests/fixtures/sample.img.xz");
        // The cut happens only if unpacking succeeded, and the exit code covers both steps. 24M
        // means 24 times 1,048,576, or 25,165,824 bytes.
        QCOMPARE(QProcess::execute(
                     QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("xz -dc '%1' > '%2' && truncate -s 24M '%2'").arg(xz, image)}),
                 0);
        RecoveryContext ctx;
        StopAtFirstProgress frontend(ctx);
        // Set before the volume is opened and scanned, so the scan reports to it. In the other
        // pass the context keeps the frontend it came with.
        if (stop) ctx.frontend = &frontend;
        QCOMPARE(OpenVolume(ctx, image.toStdString()).status, OpenStatus::Opened);
        // The outcome is not checked, because the stopped pass is not meant to complete; the
        // window's text tells the two passes apart.
        RunScan(ctx, DriveSource::Mounted);
        ResultsDialog dialog(ctx);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(test::Widget<QLabel>(dialog, "partialLine")->isVisible());
        QCOMPARE(test::Widget<QLabel>(dialog, "partialLine")->text(),
                 stop ? QStringLiteral("Scanning was stopped: the list is partial.\n") + cutLine
                      : cutLine);
        if (stop) SaveScreenshot(dialog, QStringLiteral("results-partial.png"));
        FreeItemTree(ctx);
    }
}

// Named streams are rows only with "Show alternate data streams" on; off at first.
void ResultsDialogTest::streamsShowOnlyWhenAsked() {
    QTemporaryDir dir;
    RecoveryContext ctx;
    QVERIFY(ScanFixture(ctx, dir, QStringLiteral("ntfs-streams")));
    ResultsDialog dialog(ctx);
    dialog.resize(900, 500);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ItemNode* docs = nullptr;
    for (ItemNode* c = ctx.rootItem->firstChild; c; c = c->nextSibling)
        if (c->name == u"Docs") docs = c;
    QVERIFY(docs);
    // Sets the list's folder directly, without going through the tree, as only the rows matter
    // here.
    dialog.listModel()->setFolder(docs);
    QCOMPARE(test::Widget<QCheckBox>(dialog, "streams")->text(),
             QStringLiteral("Show alternate data streams"));
    QVERIFY(!test::Widget<QCheckBox>(dialog, "streams")->isChecked());
    QStringList plain = ListNames(dialog);
    // Sorted so that the comparison is about which rows exist and not about their order.
    plain.sort();
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(plain, (QStringList{"Gone.txt", "Note.txt"}));
    QTest::mouseClick(test::Widget<QCheckBox>(dialog, "streams"), Qt::LeftButton);
    QVERIFY(test::Widget<QCheckBox>(dialog, "streams")->isChecked());
    QStringList all = ListNames(dialog);
    all.sort();
    // Each stream is a row of its own, named after its file, a colon and the stream: two files and
    // three streams give five rows, including one stream of the deleted-sounding Gone.txt.
    QCOMPARE(all, (QStringList{"Gone.txt", "Gone.txt:Secret", "Note.txt", "Note.txt:Big",
                               "Note.txt:Zone.Identifier"}));
    SaveScreenshot(dialog, QStringLiteral("results-streams-shown.png"));
    QTest::mouseClick(test::Widget<QCheckBox>(dialog, "streams"), Qt::LeftButton);
    QStringList again = ListNames(dialog);
    again.sort();
    QCOMPARE(again, plain);
}

// Supplies main() with an application object and runs the tests. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ResultsDialogTest)
#include "results_dialog_test.moc"
