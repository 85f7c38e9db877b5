// A whole run as a user makes it, on a real X display (Xvfb): start-up, the
// drive page with the sample image, Help, Next, the scan with its final box,
// the results window, Back, Exit. Every window is saved as a screenshot
// of the screen, in the order seen.

#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QtTest>

#include "app/rekovo_app.h"
#include "controls/drive_tree.h"
#include "gui_support.h"
#include "help/help.h"
#include "results/results_dialog.h"
#include "shell/drive_page.h"
#include "shell/operation_window.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

ScriptedRunLog runLog("run");

// Declared ahead because OnDrivePage and OnResults arm each other.
void OnResults(int round);

// Arms the handler for the next drive page. Round 0 goes through help, marking and the scan; round
// 1, reached by Back, only takes its screenshot and clicks Exit, which ends the chain.
void OnDrivePage(int round) {
    WhenModal<DrivePage>([round](DrivePage* page) {
        // Gives the list up to 500 waits of 10 ms, about 5 seconds, to fill. On a timeout the run
        // goes on, and in round 0 the size check below records the failure.
        for (int wait = 0; page->records().empty() && wait < 500; ++wait) QTest::qWait(10);
        runLog.shot(round == 0 ? "drive-page" : "drive-page-again");
        if (round == 1) {
            ButtonTexted(page, QStringLiteral("&Exit"))->click();
            return;
        }
        runLog.check(page->records().size() == 1, "the sample image is listed");
        // Help first: its window opens beside the page.
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
            if (button->toolTip() == QStringLiteral("Help")) button->click();
        runLog.check(HelpWindow() && HelpWindow()->isVisible(), "the help window opens");
        runLog.shot("help");
        if (HelpWindow()) HelpWindow()->close();
        DriveTree* tree = test::Widget<DriveTree>(page, "tree");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateImageRect(0).center());
        runLog.check(tree->markedIndex() == 0, "a click on the state image marks the drive");
        runLog.check(test::Widget<QPushButton>(page, "next")->isEnabled(),
                     "Next is enabled once a drive is marked");
        runLog.shot("drive-marked");
        // Armed before Next is clicked, so that the handler is in place when the scan ends with
        // its box.
        WhenModal<QMessageBox>([](QMessageBox* box) {
            runLog.check(box->text() == QStringLiteral("Scanning completed"),
                         "the scan's final box");
            runLog.check(qobject_cast<OperationWindow*>(box->parentWidget()) != nullptr,
                         "the box belongs to the scan's operation window");
            runLog.shot("processing-scan-completed");
            box->button(QMessageBox::Ok)->click();
            // The results window follows this box, so its handler is armed here, as the last step.
            OnResults(0);
        });
        test::Widget<QPushButton>(page, "next")->click();
    });
}

void OnResults(int round) {
    WhenModal<ResultsDialog>([round](ResultsDialog* results) {
        runLog.check(results->totalsLine(0).startsWith(QStringLiteral("Total File(s)")),
                     "the results say what was found");
        runLog.shot("results");
        // Armed before Back is clicked: round 0 becomes 1, so the page that returns takes the Exit
        // branch.
        OnDrivePage(round + 1);
        for (QPushButton* button : results->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("&Back")) button->click();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    qputenv("XDG_RUNTIME_DIR", ScratchFolder().path().toLocal8Bit());
    // With no devices in either folder, the image given to run() is the only drive, which the
    // check for exactly one record relies on.
    RekovoApp app(DeviceFolders{NoDevices(), NoDevices()});
    OnDrivePage(0);
    const int code = app.run({Fixture(QStringLiteral("sample"))});
    runLog.check(code == 0, "the program ends normally after Exit");
    // Five screenshots in round 0 (drive-page, help, drive-marked, processing-scan-completed,
    // results) and drive-page-again in round 1. A handler that never ran leaves the count short,
    // so a new screenshot must raise this number.
    runLog.check(runLog.shots == 6, "every window was seen");
    std::fprintf(stderr, "%d screenshots, %d failures\n", runLog.shots, runLog.failures);
    return runLog.failures == 0 ? 0 : 1;
}
