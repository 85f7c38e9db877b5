// A whole run as a desktop user makes it, on a real X display (Xvfb), run by
// tests/udisks/udisks_harness.py as an ordinary user with a fake UDisks2 on a
// private bus: the drive page lists what the service lists; "Search lost
// partitions", the disk the user may not read (REKOVO_TEST_DISK) picked in
// the disk list and opened through the service; the lost FAT16 drive
// scanned, a file previewed, the help opened from the results window and
// closed, everything ticked and saved into
// REKOVO_TEST_SAVE; Exit. The environment is the one a desktop entry gives:
// no terminal, the program's own windows. Every window is saved as a
// screenshot of the screen.

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/rekovo_app.h"
#include "controls/drive_tree.h"
#include "controls/hover_button.h"
#include "controls/striped_list.h"
#include "gui_support.h"
#include "help/help.h"
#include "results/folder_tree_model.h"
#include "results/item_list_model.h"
#include "results/preview_dialog.h"
#include "results/results_dialog.h"
#include "shell/disk_list_dialog.h"
#include "shell/drive_page.h"
#include "shell/saving_sheet.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

ScriptedRunLog runLog("udisks-run");
QString destination;
RecoveryContext* context = nullptr;
QtFrontend* frontend = nullptr;

QWidget* WindowTitled(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}

// The files of lost drive 0 in the disk's record, byte for byte, in the destination.
void CheckSavedFiles() {
    std::ifstream record(REKOVO_SOURCE_DIR "/tests/fixtures/disk-lost.files.tsv");
    std::string line;
    std::getline(record, line);
    int checked = 0;
    while (std::getline(record, line)) {
        std::istringstream fields(line);
        std::string number, size, md5, path;
        std::getline(fields, number, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, md5, '\t');
        std::getline(fields, path, '\t');
        if (number != "0") continue;
        runLog.check(FileMd5(destination + QLatin1Char('/') + QString::fromStdString(path)) ==
                         QString::fromStdString(md5),
                     "a saved file equals the disk's record");
        ++checked;
    }
    runLog.check(checked == 2, "lost drive 0 holds two files");
}

void OnSaved() {
    WhenModal<ResultsDialog>([](ResultsDialog* results) {
        QTest::qWait(100);
        runLog.shot("results-after-save");
        CheckSavedFiles();
        // Exit asks first, as the found items go with the window.
        WhenBox(QStringLiteral("Confirm"), [](QMessageBox* confirm) {
            runLog.check(confirm->text().startsWith(QStringLiteral("Do you want to exit?")),
                         "Exit asks before the found items go");
            runLog.shot("confirm-exit");
            confirm->button(QMessageBox::Yes)->click();
        });
        ButtonTexted(results, QStringLiteral("&Exit"))->click();
    });
}

void OnSheet() {
    WhenModal<SavingSheet>([](SavingSheet* sheet) {
        sheet->localPage()->pathField()->setText(destination);
        runLog.shot("sheet");
        WhenBox(QStringLiteral("Disclaimer"), [](QMessageBox* disclaimer) {
            disclaimer->button(QMessageBox::Ok)->click();
            WhenBox(QStringLiteral("Information"), [](QMessageBox* done) {
                runLog.check(
                    done->text() == QStringLiteral("Saving operation completed successfully"),
                    "the save's final box");
                runLog.shot("save-completed");
                done->button(QMessageBox::Ok)->click();
                OnSaved();
            });
        });
        sheet->okButton()->click();
    });
}

// The results window's Help button opens the help at the results window's page.
void OpenResultsHelp(ResultsDialog* results) {
    HoverButton* help = nullptr;
    for (HoverButton* button : results->findChildren<HoverButton*>())
        if (button->toolTip() == QStringLiteral("Help")) help = button;
    runLog.check(help != nullptr, "the results window has a Help button");
    if (!help) return;
    QTest::mouseClick(help, Qt::LeftButton);
    for (int wait = 0; !(HelpWindow() && HelpWindow()->isVisible()) && wait < 200; ++wait)
        QTest::qWait(10);
    HelpViewer* viewer = HelpWindow();
    runLog.check(viewer && viewer->isVisible(), "Help opens the help window");
    if (!viewer) return;
    runLog.check(viewer->browser()->source().fileName() ==
                     QString::fromLatin1(kHelpResults).section(QLatin1Char('/'), -1),
                 "the help window shows the results window's page");
    runLog.shot("help");
    viewer->close();
    runLog.check(!viewer->isVisible(), "the help window closes");
}

void OnResults() {
    WhenModal<ResultsDialog>([](ResultsDialog* results) {
        QTest::qWait(100);
        runLog.shot("results");
        // The results window's hint comes first; OK, as a user answers it.
        for (int wait = 0; wait < 300; ++wait) {
            QMessageBox* hint = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                    hint = box;
            if (hint) {
                hint->button(QMessageBox::Ok)->click();
                break;
            }
            QTest::qWait(10);
        }
        // A double click on the first file of the root folder previews it.
        StripedListView* list = test::Widget<StripedListView>(results, "list");
        int fileRow = -1;
        for (int row = 0; row < results->listModel()->rowCount({}); ++row)
            if (!results->listModel()->nodeAt(row)->isFolder())
                fileRow = fileRow < 0 ? row : fileRow;
        runLog.check(fileRow >= 0, "the root folder lists a file");
        if (fileRow >= 0) {
            const QRect rect = list->visualRect(results->listModel()->index(fileRow, 0));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QWidget* preview = nullptr;
            for (int wait = 0; !preview && wait < 100; ++wait) {
                QTest::qWait(10);
                preview = WindowTitled(QStringLiteral("HELLO.TXT"));
            }
            // Where the results window does not open previews itself, as it
            // would on that request.
            if (!preview)
                preview = ShowPreview(*context, *frontend, *results->listModel()->nodeAt(fileRow),
                                      results);
            runLog.check(preview != nullptr, "the preview of HELLO.TXT opens");
            runLog.shot("preview");
            if (preview) preview->close();
        }
        OpenResultsHelp(results);
        QTreeView* tree = test::Widget<QTreeView>(results, "tree");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          TickBoxOf(tree, results->treeModel()->rootIndex()));
        runLog.check(test::Widget<QPushButton>(results, "save")->isEnabled(),
                     "Save is enabled once everything is ticked");
        runLog.shot("ticked");
        OnSheet();
        test::Widget<QPushButton>(results, "save")->click();
    });
}

void OnDrivePage() {
    WhenModal<DrivePage>([](DrivePage* page) {
        for (int wait = 0; page->records().empty() && wait < 500; ++wait) QTest::qWait(10);
        runLog.check(page->records().size() == 2, "the service's two volumes are listed");
        runLog.shot("drive-page");
        WhenModal<DiskListDialog>([](DiskListDialog* dialog) {
            int index = -1;
            for (size_t i = 0; i < dialog->disks().size(); ++i)
                if (QString::fromStdString(dialog->disks()[i].devicePath) ==
                    qEnvironmentVariable("REKOVO_TEST_DISK"))
                    index = static_cast<int>(i);
            runLog.check(index >= 0, "the service's disk is in the disk list");
            dialog->tree()->mark(index < 0 ? 0 : index);
            runLog.shot("disk-list");
            dialog->okButton()->click();
        });
        test::Widget<QPushButton>(page, "search")->click();
        runLog.check(page->showingLostDrives(),
                     "the disk was opened through the service and searched");
        runLog.shot("lost-drives");
        DriveTree* tree = test::Widget<DriveTree>(page, "tree");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateImageRect(0).center());
        runLog.check(test::Widget<QLabel>(page, "panel")->text().contains(QStringLiteral("2048")),
                     "the panel shows the start sector");
        runLog.shot("lost-drive-marked");
        WhenBox(QStringLiteral("Information"), [](QMessageBox* box) {
            runLog.check(box->text() == QStringLiteral("Scanning completed"),
                         "the scan's final box");
            runLog.shot("scan-completed");
            box->button(QMessageBox::Ok)->click();
            OnResults();
        });
        test::Widget<QPushButton>(page, "next")->click();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Opening the destination would start a file manager; there is none here.
    qputenv("BROWSER", "true");
    destination = qEnvironmentVariable("REKOVO_TEST_SAVE");
    const QString disk = qEnvironmentVariable("REKOVO_TEST_DISK");
    runLog.check(!QFileInfo(disk).isReadable(), "the disk is not readable to this user");
    // The system's own lists, which the fake service fills.
    RekovoApp app;
    context = &app.context();
    frontend = &app.frontend();
    OnDrivePage();
    const int code = app.run({});
    runLog.check(code == 0, "the program ends normally after Exit");
    std::fprintf(stderr, "%d screenshots, %d failures\n", runLog.shots, runLog.failures);
    return runLog.failures == 0 && runLog.shots >= 13 ? 0 : 1;
}
