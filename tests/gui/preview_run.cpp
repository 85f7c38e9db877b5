// Previews as a user opens them, on a real X display (Xvfb): the sample
// scanned from the drive page; in the results window a double click on a
// photo opens the picture window, which shows the photo, and a second double
// click opens nothing while it is open; the menu's "&Preview" on a letter
// opens the character window; in the deleted view the deleted group photo
// shows as well; Exit asks first. Every step is saved as a screenshot of the
// screen, in the order seen.

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <cstdio>

#include "app/rekovo_app.h"
#include "controls/drive_tree.h"
#include "controls/striped_list.h"
#include "engine/item_node.h"
#include "gui_support.h"
#include "results/folder_tree_model.h"
#include "results/hex_view.h"
#include "results/image_view.h"
#include "results/item_list_model.h"
#include "results/results_dialog.h"
#include "shell/drive_page.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

ScriptedRunLog runLog("preview-run");

// The visible windows of type T.
template <class T>
QList<T*> Windows() {
    QList<T*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible()) found << window;
    return found;
}

// The first visible window of type T within a few seconds, or null.
template <class T>
T* WaitFor() {
    for (int wait = 0; wait < 300; ++wait) {
        if (!Windows<T>().isEmpty()) return Windows<T>().first();
        QTest::qWait(10);
    }
    return nullptr;
}

// Closes `window` as its close box does and waits until it is gone.
void CloseWindow(QWidget* window) {
    QPointer<QWidget> watched = window;
    window->close();
    for (int wait = 0; watched && wait < 300; ++wait) QTest::qWait(10);
    runLog.check(!watched, "a closed preview window is gone");
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// The picture window shows its picture over the whole window: points spread
// over the window have the colours of the same points of the picture.
bool ShowsItsPicture(ImageView* view) {
    const QImage& picture = view->picture();
    if (picture.isNull()) return false;
    const QImage shown = view->grab().toImage().scaled(picture.size());
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            const QPoint at(picture.width() * i / 5, picture.height() * j / 5);
            if (!Near(shown.pixelColor(at), picture.pixelColor(at))) return false;
        }
    return true;
}

// Clicks through the window, as the system delivers clicks (a right click
// then brings the context menu).
void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, {}, widget->mapTo(window, at));
}

void DoubleClick(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

// Opens the folder at `path` (names from the root) with clicks in the tree.
bool OpenFolder(ResultsDialog* results, const QStringList& path) {
    QTreeView* tree = test::Widget<QTreeView>(results, "tree");
    QModelIndex index = results->treeModel()->rootIndex();
    for (const QString& name : path) {
        QModelIndex child;
        for (int row = 0; row < results->treeModel()->rowCount(index); ++row)
            if (results->treeModel()->index(row, 0, index).data().toString() == name)
                child = results->treeModel()->index(row, 0, index);
        if (!child.isValid()) return false;
        tree->expand(index);
        tree->scrollTo(child);
        Click(tree->viewport(), tree->visualRect(child).center());
        index = child;
    }
    return results->listModel()->folder() == FolderTreeModel::nodeOf(index);
}

// The middle of the name cell of the list row named `name`.
QPoint RowOf(ResultsDialog* results, const QString& name) {
    ItemListModel* model = results->listModel();
    for (int row = 0; row < model->rowCount({}); ++row)
        if (model->index(row, 0).data().toString() == name) {
            test::Widget<StripedListView>(results, "list")->scrollTo(model->index(row, 0));
            return test::Widget<StripedListView>(results, "list")
                ->visualRect(model->index(row, 0))
                .center();
        }
    return {-1, -1};
}

void PictureByDoubleClick(ResultsDialog* results) {
    runLog.check(OpenFolder(results, {QStringLiteral("Photos"), QStringLiteral("Summer Holiday")}),
                 "the holiday photos are listed");
    StripedListView* list = test::Widget<StripedListView>(results, "list");
    const QPoint photo = RowOf(results, QStringLiteral("Beach at Sunset.jpg"));
    DoubleClick(list->viewport(), photo);
    ImageView* view = WaitFor<ImageView>();
    runLog.check(view != nullptr, "a double click on a photo opens the picture window");
    if (!view) return;
    runLog.check(view->windowTitle() == QStringLiteral("Beach at Sunset.jpg"),
                 "the window is titled with the name");
    runLog.check(view->statusText() != QStringLiteral("Drawing Failed..."), "the photo is drawn");
    runLog.check(view->picture().size() == QSize(480, 320), "the photo is read whole");
    runLog.check(ShowsItsPicture(view), "the window shows the photo");
    runLog.shot("picture-window");
    // One preview at a time.
    DoubleClick(list->viewport(), RowOf(results, QStringLiteral("IMG_0412.JPG")));
    QTest::qWait(400);
    runLog.check(Windows<ImageView>().size() == 1 && Windows<HexView>().isEmpty(),
                 "no second preview opens while one is open");
    CloseWindow(view);
}

void CharactersFromTheMenu(ResultsDialog* results) {
    runLog.check(OpenFolder(results, {QStringLiteral("Documents")}), "the documents are listed");
    StripedListView* list = test::Widget<StripedListView>(results, "list");
    const QString letter = QStringLiteral("Letter to Landlord.txt");
    ItemNode* node = nullptr;
    for (int row = 0; row < results->listModel()->rowCount({}); ++row)
        if (results->listModel()->index(row, 0).data().toString() == letter)
            node = results->listModel()->nodeAt(row);
    bool offered = false;
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll->stop();
        poll->deleteLater();
        runLog.shot("row-menu");
        for (QAction* action : menu->actions()) {
            if (action->text() != QStringLiteral("&Preview") || !action->isEnabled()) continue;
            offered = true;
            // As a click on the entry: the menu closes, then the action runs.
            menu->close();
            action->trigger();
            return;
        }
        menu->close();
    });
    poll->start();
    Click(list->viewport(), RowOf(results, letter), Qt::RightButton);
    runLog.check(offered, "the menu of a file offers Preview");
    HexView* view = WaitFor<HexView>();
    runLog.check(view != nullptr, "Preview opens the character window");
    if (!view) return;
    runLog.check(view->windowTitle() == letter, "the window is titled with the name");
    runLog.check(node && view->lineCount() == static_cast<qint64>((node->size + 31) / 32),
                 "every byte is shown");
    runLog.shot("character-window");
    CloseWindow(view);
}

void DeletedPicture(ResultsDialog* results) {
    test::Widget<QPushButton>(results, "view")->click();
    runLog.check(OpenFolder(results, {QStringLiteral("Photos"), QStringLiteral("Summer Holiday")}),
                 "the deleted holiday photo is listed");
    DoubleClick(test::Widget<StripedListView>(results, "list")->viewport(),
                RowOf(results, QStringLiteral("Group Photo.jpg")));
    ImageView* view = WaitFor<ImageView>();
    runLog.check(view && ShowsItsPicture(view), "the deleted photo shows");
    runLog.shot("deleted-picture-window");
    if (view) CloseWindow(view);
}

void OnResults() {
    WhenModal<ResultsDialog>([](ResultsDialog* results) {
        // The hint box that greets a finished scan, answered first.
        for (QMessageBox* box : Windows<QMessageBox>()) box->button(QMessageBox::Ok)->click();
        QTest::qWait(100);
        runLog.shot("results");
        PictureByDoubleClick(results);
        CharactersFromTheMenu(results);
        DeletedPicture(results);
        WhenModal<QMessageBox>([](QMessageBox* box) {
            runLog.check(box->windowTitle() == QStringLiteral("Confirm") &&
                             box->text().startsWith(QStringLiteral("Do you want to exit?")),
                         "Exit asks first");
            runLog.shot("exit-confirm");
            box->button(QMessageBox::Yes)->click();
        });
        ButtonTexted(results, QStringLiteral("&Exit"))->click();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    qputenv("XDG_RUNTIME_DIR", ScratchFolder().path().toLocal8Bit());
    RekovoApp app(DeviceFolders{NoDevices(), NoDevices()});
    WhenModal<DrivePage>([](DrivePage* page) {
        for (int wait = 0; page->records().empty() && wait < 500; ++wait) QTest::qWait(10);
        DriveTree* tree = test::Widget<DriveTree>(page, "tree");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateImageRect(0).center());
        WhenModal<QMessageBox>([](QMessageBox* box) {
            runLog.check(box->text() == QStringLiteral("Scanning completed"),
                         "the scan's final box");
            box->button(QMessageBox::Ok)->click();
            OnResults();
        });
        test::Widget<QPushButton>(page, "next")->click();
    });
    const int code = app.run({Fixture(QStringLiteral("sample"))});
    runLog.check(code == 0, "the program ends normally after Exit");
    std::fprintf(stderr, "%d screenshots, %d failures\n", runLog.shots, runLog.failures);
    return runLog.failures == 0 && runLog.shots == 6 ? 0 : 1;
}
