// The Condition column, its tip, Find's condition choice and the save
// report's note, on the images made by mtools, ntfs-3g and exfat-fuse in
// which newer files took a deleted file's clusters, wholly or by half.

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include "browse/find.h"
#include "browse/tick_state.h"
#include "controls/striped_list.h"
#include "engine/context/recovery_context.h"
#include "engine/item_path.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "gui_support.h"
#include "output/save_request.h"
#include "results/find_dialog.h"
#include "results/folder_tree_model.h"
#include "results/item_images.h"
#include "results/item_list_model.h"
#include "results/results_dialog.h"
#include "shell/save_report_dialog.h"
#include "support/recording_frontend.h"

using namespace rekovo;

namespace {

// The deleted files of the record, by last name: condition text and the
// tip's count.
struct Row {
    // Compared in full with the text of the list's first column.
    const char* name;
    // The exact text of the Condition cell.
    const char* condition;
    // Only a part of the tip, which may say more around it.
    const char* count;
};
// Each file has 8 clusters and the count is of those taken by newer files: 8 of 8 is overwritten,
// 4 of 8 partly overwritten and 0 of 8 good.
const Row kRows[] = {
    {"Wholly Overwritten.bin", "overwritten", "8 of its 8 clusters"},
    {"Half Overwritten.bin", "partly overwritten", "4 of its 8 clusters"},
    {"Untouched.bin", "good", "0 of its 8 clusters"},
};

ItemNode* OldFolder(RecoveryContext& ctx) {
    // FAT keeps the folder's short name.
    const ItemNode* old = FindItemByPath(ctx.rootItem, "old");
    // Falls back to the upper-case short name, and gives null if neither is there. The cast is
    // needed because the lookup returns a const node while the models take a changeable one.
    return const_cast<ItemNode*>(old ? old : FindItemByPath(ctx.rootItem, "OLD"));
}

}  // namespace

// Three of the tests run once for each of the three images, taking their rows from the first
// test's _data slot. The window test uses the NTFS image alone. Each run opens and scans its image
// anew, so no ticks, sort order or search position pass from one to another.
class ConditionColumnTest : public QObject {
    Q_OBJECT
private slots:
    void columnMarkTipAndSort_data();
    void columnMarkTipAndSort();
    void findLooksForACondition_data() { columnMarkTipAndSort_data(); }
    void findLooksForACondition();
    void saveReportNamesTheFilesThatAreNotGood_data() { columnMarkTipAndSort_data(); }
    void saveReportNamesTheFilesThatAreNotGood();
    void resultsWindowShowsTheColumn();
};

// The expected texts and counts are the same for all three file systems, so a row needs only the
// image's name.
void ConditionColumnTest::columnMarkTipAndSort_data() {
    QTest::addColumn<QString>("image");
    QTest::newRow("fat16") << QStringLiteral("condition-fat16");
    QTest::newRow("ntfs") << QStringLiteral("condition-ntfs");
    QTest::newRow("exfat") << QStringLiteral("condition-exfat");
}

void ConditionColumnTest::columnMarkTipAndSort() {
    QFETCH(QString, image);
    RecoveryContext ctx;
    RecordingFrontend ui;
    // Set before the volume is opened, so that whatever the engine reports during opening and
    // scanning goes to the recorder and not to a window.
    ctx.frontend = &ui;
    QCOMPARE(OpenVolume(ctx, test::Fixture(image).toStdString()).status, OpenStatus::Opened);
    QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    TickState ticks(ctx);
    ItemImages images;
    ItemListModel model(ctx, ticks, images);
    model.setFolder(OldFolder(ctx));
    // The number 4 is written out to pin the column's place for the user. The cells below are
    // reached through the enumerator, so moving the column shows up here.
    QCOMPARE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Condition"));
    const int condition = static_cast<int>(ListColumn::Condition);
    for (const Row& row : kRows) {
        // Rows are looked up by name, because their order is not fixed before the sort.
        int found = -1;
        for (int r = 0; r < model.rowCount({}); ++r)
            if (model.index(r, 0).data().toString() == QLatin1String(row.name)) found = r;
        QVERIFY2(found >= 0, row.name);
        const QModelIndex cell = model.index(found, condition);
        QCOMPARE(cell.data().toString(), QLatin1String(row.condition));
        // A good file has a mark as well. Only files without a condition go unmarked, as checked
        // below.
        QVERIFY(!cell.data(Qt::DecorationRole).value<QPixmap>().isNull());
        // The tip is read from the name cell, not from the Condition cell.
        const QString tip = model.index(found, 0).data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QLatin1String(row.count)), qPrintable(tip));
    }
    // The live file has no condition and no mark.
    for (int r = 0; r < model.rowCount({}); ++r) {
        if (model.index(r, 0).data().toString() != QLatin1String("Live Neighbour.bin")) continue;
        QVERIFY(model.index(r, condition).data().toString().isEmpty());
        // There must be no decoration at all: an empty pixmap would still be a valid value.
        QVERIFY(!model.index(r, condition).data(Qt::DecorationRole).isValid());
    }
    // Sorted: none, good, partly overwritten, overwritten.
    model.sort(condition, Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < model.rowCount({}); ++r)
        order << model.index(r, condition).data().toString();
    // Only the two ends are checked: the worst condition comes last, and files without one, whose
    // text is empty, come first.
    QCOMPARE(order.last(), QStringLiteral("overwritten"));
    QCOMPARE(order.first(), QString());
    model.sort(condition, Qt::DescendingOrder);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Wholly Overwritten.bin"));
}

void ConditionColumnTest::findLooksForACondition() {
    QFETCH(QString, image);
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    QCOMPARE(OpenVolume(ctx, test::Fixture(image).toStdString()).status, OpenStatus::Opened);
    QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    FindDialog dialog;
    // The pattern fits every name, so the condition alone decides what is found.
    test::Widget<QLineEdit>(dialog, "pattern")->setText(QStringLiteral("*"));
    // The choice is disabled until its box is ticked.
    QVERIFY(!test::Widget<QComboBox>(dialog, "condition")->isEnabled());
    test::Widget<QCheckBox>(dialog, "conditionOn")->setChecked(true);
    QVERIFY(test::Widget<QComboBox>(dialog, "condition")->isEnabled());
    test::Widget<QComboBox>(dialog, "condition")
        ->setCurrentIndex(test::Widget<QComboBox>(dialog, "condition")
                              ->findText(QStringLiteral("partly overwritten")));
    test::Widget<QPushButton>(dialog, "search")->click();
    QVERIFY(dialog.criteria().conditionOn);
    // The search goes on from the last hit. The same call below therefore gives null, which proves
    // that this was the only partly overwritten file.
    ItemNode* hit = FindNextItem(ctx, dialog.criteria(), ViewMode::AllItems);
    QVERIFY(hit);
    QCOMPARE(QStringView(hit->name).toString(), QStringLiteral("Half Overwritten.bin"));
    QCOMPARE(FindNextItem(ctx, dialog.criteria(), ViewMode::AllItems), nullptr);
}

// The engine's save, and the report the window shows from its text.
void ConditionColumnTest::saveReportNamesTheFilesThatAreNotGood() {
    QFETCH(QString, image);
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    QCOMPARE(OpenVolume(ctx, test::Fixture(image).toStdString()).status, OpenStatus::Opened);
    QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    QTemporaryDir out;
    SaveOptions options;
    options.destination = out.path().toStdString();
    // Saves from the deleted view, the one that holds the three files of the table.
    options.deletedView = true;
    SaveWithOptions(ctx, options);
    // Exactly one report for the whole save, not one for each file. It also makes front() below
    // valid.
    QCOMPARE(ui.saveReports.size(), size_t{1});
    const SaveReport& report = ui.saveReports.front();
    // Both damaged files count as saved, yet the report has to be shown, or the user would not
    // learn that their contents may belong to other files.
    QVERIFY(ReportNeedsShowing(report));
    SaveReportDialog dialog(report);
    const QString text = dialog.text()->toPlainText();
    QVERIFY2(text.contains(QStringLiteral(
                 "Half Overwritten.bin: saved, but 4 of its 8 clusters now belong to other files")),
             qPrintable(text));
    QVERIFY2(
        text.contains(QStringLiteral(
            "Wholly Overwritten.bin: saved, but 8 of its 8 clusters now belong to other files")),
        qPrintable(text));
    // The colon matters: a note begins with the file's name and a colon, and a good file must have
    // no note.
    QVERIFY(!text.contains(QStringLiteral("Untouched.bin:")));
}

// The real window: the column is there, wide enough for its longest text,
// and the list sorts on it as a header click does.
void ConditionColumnTest::resultsWindowShowsTheColumn() {
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    QCOMPARE(OpenVolume(ctx, test::Fixture(QStringLiteral("condition-ntfs")).toStdString()).status,
             OpenStatus::Opened);
    QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    ResultsDialog dialog(ctx);
    dialog.resize(900, 600);
    dialog.show();
    // The column widths are measured further down, so the window has to be laid out and on the
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    test::Widget<QTreeView>(dialog, "tree")
        ->setCurrentIndex(dialog.treeModel()->indexOf(OldFolder(ctx)));
    // Selecting the folder is not enough here: Return opens it in the list, as a user would.
    QTest::keyClick(test::Widget<QTreeView>(dialog, "tree"), Qt::Key_Return);
    QHeaderView* header = test::Widget<StripedListView>(dialog, "list")->header();
    const int condition = static_cast<int>(ListColumn::Condition);
    // The longest condition text must fit with 16 pixels to spare, measured in the list's own
    // font.
    QVERIFY(header->sectionSize(condition) >=
            test::Widget<StripedListView>(dialog, "list")
                    ->fontMetrics()
                    .horizontalAdvance(QStringLiteral("partly overwritten")) +
                16);
    dialog.sortByColumn(condition);  // ascending first, then descending
    dialog.sortByColumn(condition);
    ItemListModel* model = dialog.listModel();
    // In descending order no row may be worse than the one above it. Equal neighbours are allowed.
    // The values rise from none through good and partly overwritten to overwritten.
    for (int row = 1; row < model->rowCount({}); ++row)
        QVERIFY(model->nodeAt(row - 1)->condition() >= model->nodeAt(row)->condition());
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Wholly Overwritten.bin"));
    test::Screenshot(&dialog, QStringLiteral("results-condition"));
}

QTEST_MAIN(ConditionColumnTest)
#include "condition_column_test.moc"
