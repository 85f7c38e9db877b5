// The save on the real windows: a scanned fixture, its deleted view ticked,
// the saving sheet filled in and confirmed, the save in the processing
// window, the rename dialog and the report. Every saved file is compared
// with the fixture's record.

#include "shell/save_flow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "browse/selection.h"
#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/item_tree.h"
#include "engine/open_volume.h"
#include "gui_support.h"
#include "shell/rename_dialog.h"
#include "shell/save_report_dialog.h"
#include "shell/scan_operation.h"

namespace rekovo {
// The sheet, then the save when it was confirmed, as the application runs them.
bool RunSaveFlow(RecoveryContext& ctx, QtFrontend& frontend, QWidget* owner,
                 FolderChooser chooseFolder) {
    // An empty result means the sheet was not confirmed, and false is returned before RunSave is
    // reached. True says only that the save was started and came back; how it went is read from
    // the boxes, the report and the files.
    const std::optional<SaveOptions> options =
        ConfirmSaveOptions(ctx, frontend, owner, std::move(chooseFolder));
    if (!options) return false;
    RunSave(ctx, frontend, *options);
    return true;
}
}  // namespace rekovo

using namespace rekovo;
using namespace rekovo::test;

namespace {

// Runs the command through sh, so quotes and options can be written as in a shell, and waits up to
// 120 seconds for it to end. Only standard output is handed back; callers put single quotes round
// each path they join in.
int Run(const QString& command, QString* out = nullptr) {
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    process.waitForFinished(120000);
    if (out) *out = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode();
}

// Files below `folder`, by path relative to it.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted to let two listings of one folder be
    // compared directly. Only files are listed: a folder that holds none leaves no trace here.
    files.sort();
    return files;
}

// A fixture opened, scanned in the processing window, its deleted view ticked.
struct Scanned {
    // The order of these members matters: boxes is built from frontend, and the constructor stores
    // the address of frontend in ctx. A Scanned therefore has to stay where it was made.
    RecoveryContext ctx;
    QtFrontend frontend;
    Boxes boxes{frontend};
    QString image;
    explicit Scanned(const QString& fixture) : image(Fixture(fixture)) {
        ctx.frontend = &frontend;
        // A QVERIFY here would only leave the constructor, and the test would go on with a volume
        // that was not opened. qFatal ends the whole program instead.
        if (OpenVolume(ctx, image.toStdString()).status != OpenStatus::Opened)
            qFatal("cannot open");
        {
            // The inner block destroys the scan window before the tree is marked and ticked.
            OperationWindow scan(ctx, frontend, ScanOperation(ctx, DriveSource::Mounted));
            scan.run();
        }
        // Marking has to follow the scan, which finds the items. SelectItems and CountTicked then
        // go as a pair, and the tests below repeat both before each further save.
        MarkDeletedItems(ctx.rootItem);
        SelectItems(ctx, {}, true);
        CountTicked(ctx, true);
    }
    // The destructor body runs before the members are destroyed, so ctx is still whole when its
    // tree is freed.
    ~Scanned() { FreeItemTree(ctx); }
};

// Fills in the sheet when it shows: "..." (the test's folder chooser
// answers), compression, then OK.
void WhenSheet(bool compress, const QString& shot) {
    // Call this before RunSaveFlow, which does not return until the sheet is closed. The lambda
    // copies compress and shot because it runs after WhenSheet has returned.
    WhenModal<SavingSheet>([=](SavingSheet* sheet) {
        sheet->localPage()->browseButton()->click();  // the chooser answers `folder`
        if (compress) sheet->localPage()->compressBox()->click();
        Screenshot(sheet, shot + QStringLiteral("-sheet"));
        sheet->okButton()->click();  // the disclaimer is answered OK
    });
}

// Answers every rename question with `button` and counts them.
struct RenameAnswers {
    // The number of dialogs answered so far. The tests compare it with 1 to show that an "All"
    // answer was not asked for again.
    int asked = 0;
    QTimer poll;
    RenameAnswers(std::function<QPushButton*(RenameDialog*)> button, const QString& shot) {
        poll.setInterval(5);
        // The lambda holds this, so the object must stay in place while the timer runs; destroying
        // it destroys poll and ends the connection. The timer goes on after the first dialog, so a
        // second question would be answered and counted too.
        QObject::connect(&poll, &QTimer::timeout, [this, button, shot] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<RenameDialog*>(widget);
                if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
                    continue;
                // The mark is set before the screenshot and the click. A tick that comes while the
                // dialog is still visible then passes over it, and one dialog is not counted
                // twice.
                dialog->setProperty("answered", true);
                // Only the first dialog is pictured, as later ones would use the same screenshot
                // name.
                if (++asked == 1) Screenshot(dialog, shot + QStringLiteral("-rename"));
                button(dialog)->click();
            }
        });
        poll.start();
    }
};

// Reads the report when it shows.
void WhenReport(QString* text, const QString& shot, QString* headline = nullptr) {
    // The pointers are written when the report shows, long after this function has returned, so
    // the caller's strings must outlive the save. If no report shows they keep their old values.
    WhenModal<SaveReportDialog>([=](SaveReportDialog* report) {
        *text = report->text()->toPlainText();
        // findChild without a name takes the first label it finds, so the headline has to come
        // before the report's other labels.
        if (headline) *headline = report->findChild<QLabel*>()->text();
        Screenshot(report, shot + QStringLiteral("-report"));
        report->accept();
    });
}

}  // namespace

// The tests that save set their window handlers first, then call RunSaveFlow, which blocks while
// those handlers answer the sheet, the rename questions and the report; the results are checked
// after it returns. The two report tests need no volume: they fill in a SaveReport by hand and
// read the dialog's text.
class SaveFlowTest : public QObject {
    Q_OBJECT
private slots:
    void deletedItemsSavedByteIdentical_data();
    void deletedItemsSavedByteIdentical();
    void secondSaveWithSkipAll();
    void secondSaveWithRenameAll();
    void cancelledSheetSavesNothing();
    void reportCanBeReadCopiedAndSaved();
    void reportShowsHiddenMarksVisibly();
};

// Each fixture is saved once as plain files and once as an archive, with the same expected
// contents. The count in notGood does not depend on compression, so it is 8 in both ntfs-512 rows,
// and 0 means that no report is read. The row names also name the screenshots.
void SaveFlowTest::deletedItemsSavedByteIdentical_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("compress");
    // Deleted files saved whose clusters newer files took: the report names them.
    QTest::addColumn<int>("notGood");
    QTest::newRow("sample") << "sample" << false << 0;
    QTest::newRow("sample-zip") << "sample" << true << 0;
    QTest::newRow("ntfs-512") << "ntfs-512" << false << 8;
    QTest::newRow("ntfs-512-zip") << "ntfs-512" << true << 8;
}

void SaveFlowTest::deletedItemsSavedByteIdentical() {
    QFETCH(QString, fixture);
    QFETCH(bool, compress);
    QFETCH(int, notGood);
    Scanned s(fixture);
    // Taken before the save and compared at the end, to show that saving left the source image as
    // it was.
    const QString imageBefore = FileMd5(s.image);
    QTemporaryDir out;
    const QString shot = QStringLiteral("save-") + QString::fromLatin1(QTest::currentDataTag());
    WhenSheet(compress, shot);
    QString report;
    if (notGood > 0) WhenReport(&report, shot);
    // Drops the boxes recorded while the fixture was opened and scanned, so that the two expected
    // below are the save's own.
    s.boxes.shown.clear();
    QVERIFY(RunSaveFlow(s.ctx, s.frontend, nullptr, [&](QWidget*) { return out.path(); }));
    if (notGood > 0) {
        // For the ntfs-512 rows this looks for "Saved from clusters in use (8):".
        QVERIFY2(report.contains(QStringLiteral("Saved from clusters in use (%1):").arg(notGood)),
                 qPrintable(report));
        QVERIFY2(
            report.contains(QStringLiteral(
                "Fragments/gap-004.bin: saved, but 2 of its 2 clusters now belong to other files")),
            qPrintable(report));
    }
    const QStringList texts = s.boxes.texts();
    // The size is checked first because a failed QCOMPARE returns from the test, so the two
    // indexes below stay in range.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0].left(10), QStringLiteral("Please ens"));  // the disclaimer
    QCOMPARE(texts[1], compress
                           ? QStringLiteral("Saving operation completed successfully.\nYou need "
                                            "unzip tool to decompress\nrecovered archive(s).")
                           : QStringLiteral("Saving operation completed successfully"));
    QVERIFY(!s.ctx.compressOutput);  // cleared after the save
    QVERIFY(s.ctx.destinationFolder.empty());
    QString files = out.path();
    if (compress) {
        const QString archive = out.path() + QStringLiteral("/VTR.zip");
        QString listing;
        // unzip -t checks every entry's CRC.
        QCOMPARE(Run(QStringLiteral("unzip -t '") + archive + QStringLiteral("'"), &listing), 0);
        QVERIFY2(listing.contains(QStringLiteral("No errors detected")), qPrintable(listing));
        // From here files points at the unpacked copy, so the comparison loop below serves both
        // kinds of output. The folder lies inside out and goes away with it.
        files = out.path() + QStringLiteral("/unzipped");
        QCOMPARE(Run(QStringLiteral("unzip -q '") + archive + QStringLiteral("' -d '") + files +
                     QStringLiteral("'")),
                 0);
    }
    int checked = 0;
    for (const RecordLine& line : FixtureRecord(fixture)) {
        // Only deleted files with a recorded checksum are compared; a "-" in the record gives
        // nothing to compare with.
        if (line.kind != QStringLiteral("f") || line.state != QStringLiteral("deleted") ||
            line.md5 == QStringLiteral("-"))
            continue;
        QCOMPARE(FileMd5(files + QLatin1Char('/') + line.path), line.md5);
        ++checked;
    }
    // Without this, a record with no matching line would let the test pass after comparing
    // nothing.
    QVERIFY(checked > 0);
    QCOMPARE(FileMd5(s.image), imageBefore);
}

void SaveFlowTest::secondSaveWithSkipAll() {
    Scanned s(QStringLiteral("sample"));
    QTemporaryDir out;
    // Every save in this test goes to the same folder, so the names of the first save are taken
    // when the second one runs.
    const auto folder = [&](QWidget*) { return out.path(); };
    WhenSheet(false, QStringLiteral("skipall-first"));
    QVERIFY(RunSaveFlow(s.ctx, s.frontend, nullptr, folder));
    const QStringList first = FilesBelow(out.path());
    // Two empty listings would be equal as well, so the comparison after the second save means
    // something only if the first save wrote files.
    QVERIFY(!first.isEmpty());
    SelectItems(s.ctx, {}, true);
    CountTicked(s.ctx, true);
    // Made after the first save and kept until the test ends, so one counter covers the second and
    // the third save.
    RenameAnswers answers([](RenameDialog* d) { return d->skipAllButton(); },
                          QStringLiteral("skipall"));
    QString report, headline;
    WhenReport(&report, QStringLiteral("skipall"), &headline);
    WhenSheet(false, QStringLiteral("skipall-second"));
    s.boxes.shown.clear();
    QVERIFY(RunSaveFlow(s.ctx, s.frontend, nullptr, folder));
    QCOMPARE(answers.asked, 1);  // Skip All answers every later collision
    // The choice is held in the context, not in the dialog, and the same context serves the next
    // save. That is why the third save below has no question to ask.
    QVERIFY(s.ctx.skipAllExisting);
    QCOMPARE(FilesBelow(out.path()), first);
    QVERIFY2(report.contains(QStringLiteral("Left out, as the collision policy chose")),
             qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("Documents")));
    // The folders were there already and every file was skipped: the
    // headline says so instead of "every item was saved".
    QVERIFY2(report.startsWith(QStringLiteral("0 files and 0 folders saved")), qPrintable(report));
    QCOMPARE(headline,
             QStringLiteral(
                 "Nothing was saved: every item was left out, as the collision policy chose."));
    // A third save asks nothing at all.
    SelectItems(s.ctx, {}, true);
    CountTicked(s.ctx, true);
    // Everything is left out again, so the report is expected once more and needs a handler to
    // close it. The headline is not read this time.
    WhenReport(&report, QStringLiteral("skipall-third"));
    WhenSheet(false, QStringLiteral("skipall-third"));
    QVERIFY(RunSaveFlow(s.ctx, s.frontend, nullptr, folder));
    QCOMPARE(answers.asked, 1);
}

void SaveFlowTest::secondSaveWithRenameAll() {
    Scanned s(QStringLiteral("sample"));
    QTemporaryDir out;
    const auto folder = [&](QWidget*) { return out.path(); };
    WhenSheet(false, QStringLiteral("renameall-first"));
    QVERIFY(RunSaveFlow(s.ctx, s.frontend, nullptr, folder));
    const QStringList first = FilesBelow(out.path());
    SelectItems(s.ctx, {}, true);
    CountTicked(s.ctx, true);
    RenameAnswers answers([](RenameDialog* d) { return d->renameAllButton(); },
                          QStringLiteral("renameall"));
    QString report, headline;
    WhenReport(&report, QStringLiteral("renameall"), &headline);
    WhenSheet(false, QStringLiteral("renameall-second"));
    QVERIFY(RunSaveFlow(s.ctx, s.frontend, nullptr, folder));
    QCOMPARE(answers.asked, 1);
    QVERIFY(s.ctx.renameAllExisting);
    const QStringList second = FilesBelow(out.path());
    // If the first save wrote n files, there must now be 2n: nothing was overwritten and nothing
    // left out.
    QCOMPARE(second.size(), 2 * first.size());  // every file again, with its key in front
    // Each renamed file is listed with its old and new name.
    QCOMPARE(headline, QStringLiteral("Every item was saved; some under another name."));
    QVERIFY2(report.contains(QStringLiteral("Saved under another name, as the name was taken (") +
                             QString::number(first.size()) + QStringLiteral("):")),
             qPrintable(report));
    // Only the file name is looked for, without its folder, and the arrow behind it shows that it
    // stands on the old-name side of the line.
    for (const QString& file : first)
        QVERIFY2(report.contains(QFileInfo(file).fileName() + QStringLiteral(" -> ")),
                 qPrintable(file));
    // The renamed copies hold the same bytes as the first ones.
    QStringList firstSums, secondSums;
    for (const QString& f : second) secondSums << FileMd5(out.path() + QLatin1Char('/') + f);
    for (const QString& f : first) firstSums << FileMd5(out.path() + QLatin1Char('/') + f);
    firstSums.sort();
    secondSums.sort();
    // New names sort differently, so checksums are compared instead of paths. If the first sums
    // are a and b, the second list must be a, a, b, b; comparing counted lists also catches a file
    // copied twice in place of another.
    QStringList doubled = firstSums + firstSums;
    doubled.sort();
    QCOMPARE(secondSums, doubled);
}

void SaveFlowTest::cancelledSheetSavesNothing() {
    Scanned s(QStringLiteral("sample"));
    QTemporaryDir out;
    // The sheet is closed without a click on the browse button, so RunSaveFlow has to return false
    // and the chooser passed below is not needed.
    WhenModal<SavingSheet>([](SavingSheet* sheet) { sheet->cancelButton()->click(); });
    QVERIFY(!RunSaveFlow(s.ctx, s.frontend, nullptr, [&](QWidget*) { return out.path(); }));
    QVERIFY(FilesBelow(out.path()).isEmpty());
}

void SaveFlowTest::reportCanBeReadCopiedAndSaved() {
    SaveReport report;
    report.destination = "/out";
    report.filesSaved = 2;
    report.notSaved.push_back({"Docs/a.txt", "No space left on device"});
    // The numbers are the full size and the bytes written: 100 and 40 become "cut short at 40 of
    // 100 bytes" in the text.
    report.incomplete.push_back({"Docs/b.txt", 100, 40, 0});
    QVERIFY(ReportNeedsShowing(report));
    // One file saved and every list empty is a plain success, which needs no report. The values
    // are given by position, so this line depends on the order of SaveReport's members.
    QVERIFY(!ReportNeedsShowing(SaveReport{"/out", 1, 0, 10, {}, {}, {}, {}, {}, {}}));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("report.txt"));
    // This chooser returns the path of the file to write, not a folder.
    SaveReportDialog dialog(report, [&](QWidget*) { return file; });
    dialog.show();
    const QString text = dialog.text()->toPlainText();
    QVERIFY(dialog.text()->isReadOnly());
    QVERIFY(text.contains(QStringLiteral("Docs/a.txt: No space left on device")));
    QVERIFY(text.contains(QStringLiteral("Docs/b.txt: cut short at 40 of 100 bytes")));
    dialog.copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    dialog.saveButton()->click();
    // The file is opened again and read in full, so the save button must have finished writing by
    // the time its click returns.
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), text);
    Screenshot(&dialog, QStringLiteral("save-report-not-saved"));
}

// The report holds found paths as listed; the window shows the names as
// they are, but with their hidden marks made visible.
void SaveFlowTest::reportShowsHiddenMarksVisibly() {
    SaveReport report;
    report.destination = "/out";
    report.notSaved.push_back({"Docs/photo\\u202egpj.exe", "No space left on device"});
    // At run time this is back\\slash\x2fname.txt. The window undoes the escapes of visible
    // characters, giving back\slash/name.txt, while those of hidden marks stay.
    report.notSaved.push_back({"back\\\\slash\\x2fname.txt", "No space left on device"});
    // The old name is escaped, but the new one holds the raw control byte. Both must come out as
    // the visible text \x1b.
    report.shortened.push_back({"long\\x1b.txt", "lo~12345678\x1b.txt"});
    SaveReportDialog dialog(report, [](QWidget*) { return QString(); });
    dialog.show();
    const QString text = dialog.text()->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("  Docs/photo\\u202egpj.exe: No space")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("  back\\slash/name.txt: No space")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("  long\\x1b.txt -> lo~12345678\\x1b.txt")),
             qPrintable(text));
    // Neither raw character may reach the window, whichever form it was given in.
    QVERIFY(!text.contains(QChar(0x202E)) && !text.contains(QChar(0x1B)));
}

QTEST_MAIN(SaveFlowTest)
#include "save_flow_test.moc"
