// A whole save as a user makes it, on a real X display (Xvfb): the drive
// page with the sample image, Next, the scan, the deleted view, a tick,
// Save, a folder chosen in the folder browser, OK, the disclaimer, the save;
// then a fresh results window and a second save into the same folder with
// Skip All, its report read. Every saved file is compared with the record;
// every window is saved as a screenshot of the screen, in the order seen.

#include <cstdio>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QtTest>

#include "app/rekovo_app.h"
#include "controls/bold_label.h"
#include "controls/drive_tree.h"
#include "gui_support.h"
#include "results/folder_tree_model.h"
#include "results/results_dialog.h"
#include "shell/drive_page.h"
#include "shell/rename_dialog.h"
#include "shell/save_report_dialog.h"
#include "shell/saving_sheet.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

// Plays the user as a chain of window handlers, each of which sets up the next before the step
// that opens the next window, since such a window runs its own event loop. main handles the drive
// page and the scan, then OnResults and OnSheet call each other with a round number: round 0
// saves, round 1 saves again into the same folder, round 2 checks the files and exits. The
// handlers share runLog, whose totals decide the exit status, and destination, which main fills in
// before the application runs.
ScriptedRunLog runLog("save-run");
QString destination;

// Declared ahead because OnSheet starts the next round through OnResults, which in turn calls
// OnSheet.
void OnResults(int round);

// The sheet: the folder chosen with "...", then OK and the disclaimer.
void OnSheet(int round) {
    WhenModal<SavingSheet>([round](SavingSheet* sheet) {
        runLog.shot(round == 0 ? "sheet" : "sheet-again");
        // Set before the browse button is clicked, as that click does not return until the browser
        // closes. The browser's accept is protected, so it is called by name, and it is queued so
        // that it runs after this handler has returned.
        WhenModal<QFileDialog>([](QFileDialog* browser) {
            runLog.check(
                browser->windowTitle() == QStringLiteral("Please choose location to save data"),
                "the browser's title");
            browser->setDirectory(destination);
            runLog.shot("folder-browser");
            // "Choose", as the user presses it.
            QMetaObject::invokeMethod(browser, "accept", Qt::QueuedConnection);
        });
        sheet->localPage()->browseButton()->click();
        // The click above has come back, so the browser is closed and its folder can be read from
        // the field at once.
        runLog.check(sheet->localPage()->pathField()->text() == destination,
                     "the chosen folder is in the path field");
        runLog.check(sheet->okButton()->isEnabled(), "OK is enabled with a path");
        runLog.shot(round == 0 ? "sheet-folder-chosen" : "sheet-again-folder-chosen");
        // Registered before OK is clicked at the end of this handler, because the disclaimer opens
        // inside that click.
        WhenBox(QStringLiteral("Disclaimer"), QStringLiteral("Please ensure"),
                [round](QMessageBox* disclaimer) {
                    runLog.check(disclaimer->button(QMessageBox::Cancel) != nullptr,
                                 "the disclaimer offers Cancel");
                    runLog.shot(round == 0 ? "disclaimer" : "disclaimer-again");
                    disclaimer->button(QMessageBox::Ok)->click();
                    // Only the second save meets names that are taken. The rename handler leads on
                    // to the report handler, and Skip All is pressed once for all collisions.
                    if (round == 1) {
                        WhenModal<RenameDialog>([](RenameDialog* rename) {
                            runLog.check(!rename->header()->text().isEmpty(),
                                         "the rename dialog names the item");
                            runLog.shot("rename");
                            rename->skipAllButton()->click();
                            WhenModal<SaveReportDialog>([](SaveReportDialog* report) {
                                const QString text = report->text()->toPlainText();
                                runLog.check(text.contains(QStringLiteral(
                                                 "Left out, as the collision policy chose")),
                                             "the report lists what was left out");
                                runLog.shot("save-report");
                                report->accept();
                            });
                        });
                    }
                    // Both rounds end in this box, the second one after its report. Closing it
                    // leads to a fresh results window, so the handler for round + 1 is set here.
                    WhenBox(
                        QStringLiteral("Information"), QStringLiteral("Saving operation"),
                        [round](QMessageBox* done) {
                            runLog.check(
                                done->text() ==
                                    QStringLiteral("Saving operation completed successfully"),
                                "the save's final box");
                            runLog.shot(round == 0 ? "save-completed" : "second-save-completed");
                            done->button(QMessageBox::Ok)->click();
                            OnResults(round + 1);
                        });
                });
        sheet->okButton()->click();
    });
}

void OnResults(int round) {
    WhenModal<ResultsDialog>([round](ResultsDialog* results) {
        // Gives the event loop a moment to draw the window before the picture is taken.
        QTest::qWait(100);
        runLog.shot(round == 0   ? "results"
                    : round == 1 ? "results-after-save"
                                 : "results-after-second-save");
        // Round 1 checks what the first save wrote; round 2 checks the same files again, to show
        // that the skipping save did not change them.
        if (round > 0)
            CheckSampleDeletedFiles(runLog, destination, "a saved file equals its record");
        // The last round answers the exit question and returns, which ends the chain before
        // another save is set up.
        if (round == 2) {
            WhenBox(QStringLiteral("Confirm"), QStringLiteral("Do you want to exit?"),
                    [](QMessageBox* box) {
                        runLog.shot("exit-confirm");
                        box->button(QMessageBox::Yes)->click();
                    });
            ButtonTexted(results, QStringLiteral("&Exit"))->click();
            return;
        }
        test::Widget<QPushButton>(results, "view")->click();
        runLog.shot(round == 0 ? "deleted-view" : "deleted-view-again");
        QTreeView* tree = test::Widget<QTreeView>(results, "tree");
        // A real mouse click on the tick box of the root row, so the view's own handling of clicks
        // is tested and not just the model.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          TickBoxOf(tree, results->treeModel()->rootIndex()));
        runLog.check(test::Widget<QPushButton>(results, "save")->isEnabled(),
                     "Save is enabled once something is ticked");
        runLog.shot(round == 0 ? "ticked" : "ticked-again");
        // The sheet's handler has to be in place before Save is clicked, as the sheet opens from
        // that click.
        OnSheet(round);
        test::Widget<QPushButton>(results, "save")->click();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The environment is set before RekovoApp is built, so the application finds these values from
    // its start.
    qputenv("XDG_RUNTIME_DIR", ScratchFolder().path().toLocal8Bit());
    // Opening the destination would start a file manager; there is none here.
    qputenv("BROWSER", "true");
    destination = ScratchFolder().filePath(QStringLiteral("saved"));
    QDir().mkpath(destination);
    const QString image = Fixture(QStringLiteral("sample"));
    const QString imageBefore = FileMd5(image);
    RekovoApp app(DeviceFolders{NoDevices(), NoDevices()});
    WhenModal<DrivePage>([](DrivePage* page) {
        // Waits at most 500 times 10 ms, five seconds, for the page to list something, and stops
        // as soon as it does.
        for (int wait = 0; page->records().empty() && wait < 500; ++wait) QTest::qWait(10);
        runLog.shot("drive-page");
        DriveTree* tree = test::Widget<DriveTree>(page, "tree");
        // Clicks the middle of the first row's state image, as a user would to choose that row.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateImageRect(0).center());
        WhenBox(QStringLiteral("Information"), QStringLiteral("Scanning"), [](QMessageBox* box) {
            runLog.check(box->text() == QStringLiteral("Scanning completed"),
                         "the scan's final box");
            runLog.shot("scan-completed");
            box->button(QMessageBox::Ok)->click();
            OnResults(0);
        });
        test::Widget<QPushButton>(page, "next")->click();
    });
    // Does not return until the program is left through Exit, so every handler it needs was set up
    // above or is set up by an earlier handler.
    const int code = app.run({image});
    runLog.check(code == 0, "the program ends normally after Exit");
    runLog.check(FileMd5(image) == imageBefore, "the image is unchanged");
    std::fprintf(stderr, "%d screenshots, %d failures\n", runLog.shots, runLog.failures);
    // A chain that stops halfway records no failure for the checks it did not reach, so the number
    // of pictures is tested too. Everything up to the first save's final box takes ten, from the
    // drive page to save-completed; more than ten means the run went on past it.
    return runLog.failures == 0 && runLog.shots > 10 ? 0 : 1;
}
