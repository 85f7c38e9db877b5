// The deep scan as a user runs it, on a real X display (Xvfb): a FAT32 card
// formatted again (made by tests/fixtures/make-formatted-card.sh) opened on
// the drive page with "Deep scan" ticked; the scan window runs the scan and
// then the deep scan; the results window shows the lost folders under Lost
// with their photos by name, and Carved/jpg the root's photo found by its
// content; a double click shows each. Every step is
// saved as a screenshot of the screen, in the order seen.

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <cstdio>

#include "app/rekovo_app.h"
#include "controls/drive_tree.h"
#include "controls/striped_list.h"
#include "gui_support.h"
#include "results/folder_tree_model.h"
#include "results/image_view.h"
#include "results/item_list_model.h"
#include "results/results_dialog.h"
#include "shell/drive_page.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

// Shared by the steps below, which add their checks and screenshots to it; main turns its two
// counts into the exit code.
ScriptedRunLog runLog("deep-scan-run");

// Waits up to two minutes for the script. A script that cannot start, runs too long or returns an
// error ends the run at once, since no later step means anything without the card.
QString MakeFormattedCard() {
    const QString folder = ScratchFolder().filePath(QStringLiteral("card"));
    QProcess script;
    script.start(QStringLiteral(REKOVO_SOURCE_DIR "/tests/fixtures/make-formatted-card.sh"),
                 {QStringLiteral("fat32"), folder, QStringLiteral("1")});
    if (!script.waitForFinished(120000) || script.exitCode() != 0)
        qFatal("cannot make the card: %s", script.readAllStandardError().constData());
    return folder + QStringLiteral("/card.img");
}

// Looks for a visible top-level window of type T up to 300 times, 10 ms apart, so for about 3
// seconds. qWait runs the event loop, which lets the window open meanwhile. The caller has to
// check for null.
template <class T>
T* WaitFor() {
    for (int wait = 0; wait < 300; ++wait) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<T*>(widget); window && window->isVisible())
                return window;
        QTest::qWait(10);
    }
    return nullptr;
}

// The click goes to the top-level window, with the point mapped into it, and Qt finds the widget
// under that point as it does for a real mouse. The window must already be shown, or it has no
// handle.
void Click(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

// The child of `parent` in the folder tree whose name starts with `prefix`.
QModelIndex ChildNamed(ResultsDialog* results, const QModelIndex& parent, const QString& prefix) {
    // The first match wins, and no match gives an invalid index. Callers have to test for that
    // before using it as a parent, because to a Qt model an invalid parent means the top level.
    FolderTreeModel* model = results->treeModel();
    for (int row = 0; row < model->rowCount(parent); ++row)
        if (model->index(row, 0, parent).data().toString().startsWith(prefix))
            return model->index(row, 0, parent);
    return {};
}

// A row inside a collapsed folder has an empty rectangle, and the click would miss it. Just the
// direct parent is expanded here, so callers expand the folders above it first.
void ClickFolder(ResultsDialog* results, const QModelIndex& index) {
    QTreeView* tree = test::Widget<QTreeView>(results, "tree");
    tree->expand(index.parent());
    tree->scrollTo(index);
    Click(tree->viewport(), tree->visualRect(index).center());
}

// Lost holds a folder "#N" (the root that named it is gone) with the
// camera folder inside, its photos by their own names.
void LostPhotosByName(ResultsDialog* results) {
    const QModelIndex root = results->treeModel()->rootIndex();
    const QModelIndex lost = ChildNamed(results, root, QStringLiteral("Lost"));
    runLog.check(lost.isValid(), "the tree shows Lost");
    test::Widget<QTreeView>(results, "tree")->expand(root);
    QModelIndex camera;
    // Without the isValid test a missing Lost would make the loop walk the top level. Each lost
    // folder is expanded on the way, so that the camera folder can be clicked afterwards.
    for (int row = 0; lost.isValid() && row < results->treeModel()->rowCount(lost); ++row) {
        const QModelIndex folder = results->treeModel()->index(row, 0, lost);
        test::Widget<QTreeView>(results, "tree")->expand(folder);
        if (const QModelIndex c = ChildNamed(results, folder, QStringLiteral("100CAMERA"));
            c.isValid())
            camera = c;
    }
    runLog.check(camera.isValid(), "a lost folder holds the camera folder by its name");
    // The check above has already counted the failure; going on would click at an invalid index.
    if (!camera.isValid()) return;
    ClickFolder(results, camera);
    ItemListModel* list = results->listModel();
    int photo = -1;
    for (int row = 0; row < list->rowCount({}); ++row)
        if (list->index(row, 0).data().toString() == QStringLiteral("IMG_1001.JPG")) photo = row;
    runLog.check(photo >= 0, "the camera folder lists its photos by name");
    // Taken before the early return, so that a list without the photo can be seen in the picture.
    runLog.shot("lost-folder");
    if (photo < 0) return;
    test::Widget<StripedListView>(results, "list")->scrollTo(list->index(photo, 0));
    // The rectangle is in viewport coordinates and holds after the scroll, so it is read second
    // and then mapped into the window.
    const QPoint at =
        test::Widget<StripedListView>(results, "list")->visualRect(list->index(photo, 0)).center();
    QWidget* window = test::Widget<StripedListView>(results, "list")->viewport()->window();
    QTest::mouseDClick(
        window->windowHandle(), Qt::LeftButton, {},
        test::Widget<StripedListView>(results, "list")->viewport()->mapTo(window, at));
    ImageView* view = WaitFor<ImageView>();
    // `view` is null when no window came in time. The picture's size is compared, not its pixels.
    runLog.check(view && view->picture().size() == QSize(544, 408), "the lost photo shows whole");
    runLog.shot("lost-photo");
    if (view) view->close();
    QTest::qWait(100);
}

// Carved/jpg holds the root's photo, found by its content; it shows too.
void CarvedPhoto(ResultsDialog* results) {
    const QModelIndex root = results->treeModel()->rootIndex();
    const QModelIndex carved = ChildNamed(results, root, QStringLiteral("Carved"));
    runLog.check(carved.isValid(), "the tree shows Carved");
    if (!carved.isValid()) return;
    test::Widget<QTreeView>(results, "tree")->expand(carved);
    const QModelIndex jpg = ChildNamed(results, carved, QStringLiteral("jpg"));
    runLog.check(jpg.isValid(), "Carved holds a folder per type");
    if (!jpg.isValid()) return;
    ClickFolder(results, jpg);
    ItemListModel* list = results->listModel();
    // The row count is tested first, so an empty list is not read. Of the name just the leading
    // "f" is checked, not the sector number.
    runLog.check(list->rowCount({}) == 1 &&
                     list->index(0, 0).data().toString().startsWith(QStringLiteral("f")),
                 "the carved photo is named by its first sector");
    if (list->rowCount({}) != 1) return;
    const QPoint at =
        test::Widget<StripedListView>(results, "list")->visualRect(list->index(0, 0)).center();
    QWidget* window = test::Widget<StripedListView>(results, "list")->viewport()->window();
    QTest::mouseDClick(
        window->windowHandle(), Qt::LeftButton, {},
        test::Widget<StripedListView>(results, "list")->viewport()->mapTo(window, at));
    ImageView* view = WaitFor<ImageView>();
    // This size differs from the 544 by 408 of the lost photo, so showing that one again would
    // fail.
    runLog.check(view && view->picture().size() == QSize(640, 480), "the carved photo shows whole");
    runLog.shot("carved-photo");
    if (view) view->close();
    QTest::qWait(100);
}

void OnResults() {
    WhenModal<ResultsDialog>([](ResultsDialog* results) {
        // A box still open over the results would take the clicks meant for them, so it is
        // answered first.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->button(QMessageBox::Ok)->click();
        QTest::qWait(100);
        runLog.shot("results");
        LostPhotosByName(results);
        CarvedPhoto(results);
        // Prepared before Exit is clicked, because the click does not return while the question is
        // open.
        WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        ButtonTexted(results, QStringLiteral("&Exit"))->click();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    qputenv("XDG_RUNTIME_DIR", ScratchFolder().path().toLocal8Bit());
    const QString card = MakeFormattedCard();
    const QString before = FileMd5(card);
    // With no devices in either folder the machine's own drives stay out of the list, and the card
    // is drive 0.
    RekovoApp app(DeviceFolders{NoDevices(), NoDevices()});
    WhenModal<DrivePage>([](DrivePage* page) {
        // The list is filled after the page shows; this waits up to 500 * 10 ms = 5 seconds for
        // it.
        for (int wait = 0; page->records().empty() && wait < 500; ++wait) QTest::qWait(10);
        DriveTree* tree = test::Widget<DriveTree>(page, "tree");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateImageRect(0).center());
        test::Widget<QCheckBox>(page, "deepScan")->click();
        runLog.check(test::Widget<QCheckBox>(page, "deepScan")->isChecked(),
                     "Deep scan is ticked beside Next");
        runLog.shot("drive-page");
        WhenModal<QMessageBox>([](QMessageBox* box) {
            runLog.check(box->text() == QStringLiteral("Scanning completed"),
                         "the scan's final box");
            box->button(QMessageBox::Ok)->click();
            // The box's own loop ends after this handler returns, so the results handler is in
            // place before that window can open.
            OnResults();
        });
        test::Widget<QPushButton>(page, "next")->click();
    });
    // Blocks until the program exits; the handlers set up above run inside this call.
    const int code = app.run({card});
    runLog.check(code == 0, "the program ends normally after Exit");
    runLog.check(FileMd5(card) == before, "the card is not written");
    std::fprintf(stderr, "%d screenshots, %d failures\n", runLog.shots, runLog.failures);
    // The five are drive-page, results, lost-folder, lost-photo and carved-photo. A handler that
    // never ran records no failure, but its missing screenshots still fail the run.
    return runLog.failures == 0 && runLog.shots == 5 ? 0 : 1;
}
