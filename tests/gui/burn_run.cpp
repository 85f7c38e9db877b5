// A whole burn as a user makes it, on a real X display (Xvfb): the drive
// page with the sample image, Next, the scan, the deleted view, a tick,
// Save, the burn page with a disc image file as its drive and the cache on
// the temporary folder's drive, OK, the disclaimer, "Burning" in the
// operation window, the final box; then a second burn, compressed, added as
// another session. The disc is read back with xorriso: every deleted file
// of the sample's record, byte for byte, and the first session's files
// beside the second's archive. Every window is saved as a screenshot.

#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include "app/rekovo_app.h"
#include "controls/drive_tree.h"
#include "gui_support.h"
#include "output/burn/libburn_kit.h"
#include "output/cache_locations.h"
#include "results/folder_tree_model.h"
#include "results/results_dialog.h"
#include "shell/drive_page.h"
#include "shell/operation_window.h"
#include "shell/saving_sheet.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

// Shared by every step of the run. The steps are callbacks called from modal windows and cannot
// return a result, so their checks and shots are counted here and main() turns the counts into the
// exit code.
ScriptedRunLog runLog("burn-run");
// Set in main() before the first window opens, and read by ExtractDisc() once a burn is done.
QString disc;

// The disc's tree, extracted with xorriso into a new folder.
QString ExtractDisc(const QString& name) {
    const QString folder = ScratchFolder().filePath(name);
    // Waits for xorriso to end. The disc is opened with -indev, for reading only, so the next
    // session still finds it as the burn left it. If the extraction fails, the file checks that
    // follow report the missing files.
    QProcess::execute(QStringLiteral("xorriso"),
                      {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                       disc, QStringLiteral("-extract"), QStringLiteral("/"), folder});
    return folder;
}

// Declared ahead because the steps form a ring: OnResults sets up OnSheet, that OnBurning, and the
// final box leads back to OnResults with the next round. Rounds 0 and 1 burn, round 2 only checks
// and exits.
void OnResults(int round);

// The operation window while it burns, and the final box.
void OnBurning(int round) {
    WhenModal<OperationWindow>([round](OperationWindow* window) {
        runLog.check(window->windowTitle() == QStringLiteral("Vantrel Rekovo"),
                     "the operation window's title");
        // All labels are joined into one text, so the checks do not depend on which label holds
        // which words.
        QStringList texts;
        for (QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
        const QString all = texts.join(QLatin1Char('|'));
        runLog.check(
            all.contains(QStringLiteral("Please wait, Vantrel Rekovo is burning data to CD/DVD.")),
            "the burn's explanation");
        runLog.check(all.contains(QStringLiteral("Burning recovered data to stdio:")),
                     "the burn names its drive");
        // Looks up to 400 times, 5 ms apart, so for about 2 seconds. qWait() keeps the events
        // running, without which the labels could not change. The shot is taken even if the time
        // runs out.
        for (int wait = 0; wait < 400; ++wait) {
            bool burning = false;
            for (QLabel* label : window->findChildren<QLabel*>())
                burning |= label->text().startsWith(QStringLiteral("Burning"));
            if (burning) break;
            QTest::qWait(5);
        }
        runLog.shot(round == 0 ? "burning" : "burning-compressed");
    });
    // The watched words are only the start of the expected text, so a box that reports another
    // outcome is caught too and logged as a failed check instead of leaving the run waiting.
    WhenBox(QStringLiteral("Information"), QStringLiteral("Burning operation"),
            [round](QMessageBox* done) {
                runLog.check(
                    done->text() == QStringLiteral("Burning operation completed successfully"),
                    "the burn's final box");
                runLog.shot(round == 0 ? "burn-completed" : "second-burn-completed");
                done->button(QMessageBox::Ok)->click();
                // Waits for the results window to come back and goes on with the next round.
                OnResults(round + 1);
            });
}

void OnSheet(int round) {
    WhenModal<SavingSheet>([round](SavingSheet* sheet) {
        // The burn page is the second tab of the sheet.
        sheet->tabs()->setCurrentIndex(1);
        BurnPage* page = sheet->burnPage();
        runLog.check(page->deviceList()->count() == 1, "the burn page lists the disc image drive");
        runLog.check(page->deviceList()->itemText(0).startsWith(QStringLiteral("stdio:")),
                     "the drive's name");
        // The cache on the drive that holds the temporary folder.
        QComboBox* cache = page->cacheList();
        // Picks the entry whose cache folder would lie in the temporary folder. main() looks in
        // that folder for leftovers at the end, and that check means something only if the cache
        // was there.
        for (int i = 0; i < cache->count(); ++i)
            if (CacheFolderParent(cache->itemData(i).toString().toStdString(),
                                  QDir::tempPath().toStdString()) == QDir::tempPath().toStdString())
                cache->setCurrentIndex(i);
        // Only the second burn is compressed. Its archive is the VTR.zip looked for in round 2.
        if (round == 1) page->compressBox()->click();
        runLog.check(sheet->okButton()->isEnabled(), "OK is enabled for a drive that writes");
        runLog.shot(round == 0 ? "burn-page" : "burn-page-compressed");
        // The watcher has to be in place before OK is clicked, because that click opens the
        // disclaimer and does not return while it is shown.
        WhenBox(QStringLiteral("Disclaimer"),
                QStringLiteral("Please ensure that you are not using"),
                [round](QMessageBox* disclaimer) {
                    runLog.shot(round == 0 ? "burn-disclaimer" : "burn-disclaimer-again");
                    // Set up before the disclaimer is accepted, since the burn starts from that
                    // click.
                    OnBurning(round);
                    disclaimer->button(QMessageBox::Ok)->click();
                });
        sheet->okButton()->click();
    });
}

void OnResults(int round) {
    WhenModal<ResultsDialog>([round](ResultsDialog* results) {
        QTest::qWait(100);
        runLog.shot(round == 0   ? "results"
                    : round == 1 ? "results-after-burn"
                                 : "results-after-second-burn");
        // Round 1 follows the plain burn: the disc has one session and must hold the deleted files
        // as they are.
        if (round == 1)
            CheckSampleDeletedFiles(runLog, ExtractDisc(QStringLiteral("first-session")),
                                    "a burned file equals its record");
        // Round 2 follows the second burn. The first session's files are checked again, since
        // adding a session must not hide them.
        if (round == 2) {
            const QString both = ExtractDisc(QStringLiteral("both-sessions"));
            CheckSampleDeletedFiles(runLog, both, "a burned file equals its record");
            runLog.check(QFileInfo(both + QStringLiteral("/VTR.zip")).isFile(),
                         "the second session's archive");
            // Answers the question that the Exit click below brings up. Without it the program
            // would wait for a user.
            WhenBox(QStringLiteral("Confirm"), QStringLiteral("Do you want to exit?"),
                    [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
            ButtonTexted(results, QStringLiteral("&Exit"))->click();
            // Leaves the ring: no further burn is set up and the program ends.
            return;
        }
        test::Widget<QPushButton>(results, "view")->click();
        QTreeView* tree = test::Widget<QTreeView>(results, "tree");
        // Ticks the root of the tree, so that everything below it is saved and not just one
        // folder.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          TickBoxOf(tree, results->treeModel()->rootIndex()));
        runLog.check(test::Widget<QPushButton>(results, "save")->isEnabled(),
                     "Save is enabled once something is ticked");
        // Must come before the click on Save, which opens the sheet.
        OnSheet(round);
        test::Widget<QPushButton>(results, "save")->click();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The lock goes to the scratch folder, so an instance already running for this user cannot
    // stop the start.
    qputenv("XDG_RUNTIME_DIR", ScratchFolder().path().toLocal8Bit());
    disc = ScratchFolder().filePath(QStringLiteral("disc.iso"));
    const QString image = Fixture(QStringLiteral("sample"));
    // Taken before the program touches the image and compared at the end: neither the scan nor the
    // burns may write to it.
    const QString imageBefore = FileMd5(image);
    auto kit = std::make_unique<LibburnKit>(false);
    std::string error;
    // The prefix stdio: makes libburn treat a plain file as a drive. The kit must be fully set up
    // here, because it is moved into the program below and the pointer is empty afterwards.
    runLog.check(kit->addPseudoDrive("stdio:" + disc.toStdString(), error),
                 "the disc image is a drive");
    kit->setWriteSpeed(4000);  // slow enough to be seen burning
    RekovoApp app(DeviceFolders{NoDevices(), NoDevices()}, std::move(kit));
    WhenModal<DrivePage>([](DrivePage* page) {
        // Waits up to 5 seconds, 500 times 10 ms, for the list to fill, since row 0 is clicked
        // next.
        for (int wait = 0; page->records().empty() && wait < 500; ++wait) QTest::qWait(10);
        DriveTree* tree = test::Widget<DriveTree>(page, "tree");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateImageRect(0).center());
        // The box that ends the scan is watched before Next is clicked. Accepting it starts round
        // 0.
        WhenBox(QStringLiteral("Information"), QStringLiteral("Scanning"), [](QMessageBox* box) {
            box->button(QMessageBox::Ok)->click();
            OnResults(0);
        });
        test::Widget<QPushButton>(page, "next")->click();
    });
    // Returns only after Exit has been confirmed in round 2. All the steps above run inside this
    // call.
    const int code = app.run({image});
    runLog.check(code == 0, "the program ends normally after Exit");
    runLog.check(FileMd5(image) == imageBefore, "the image is unchanged");
    QDir temporary(QDir::tempPath());
    runLog.check(
        temporary.entryList({QStringLiteral("rekovo-burn-cache-*")}, QDir::AllEntries).isEmpty(),
        "no cache folder is left");
    std::fprintf(stderr, "%d screenshots, %d failures\n", runLog.shots, runLog.failures);
    // A run that stops early may have no failed check, so the shots are counted as well. A full
    // run takes 11: five in each burn round and one in the last.
    return runLog.failures == 0 && runLog.shots > 6 ? 0 : 1;
}
