// The drive page as a desktop user meets it, run by tests/udisks/udisks_harness.py
// as an ordinary user with a fake UDisks2 on a private bus (or none):
//   udisks_drive_page service   both volumes listed with file system and label
//                               without opening them; Next on the one the user
//                               may not read opens it through the service; the
//                               scan and a save equal those of a readable copy
//   udisks_drive_page absent    no service: the drive page's box and the disk
//                               list's say why and what helps
// REKOVO_TEST_READABLE, REKOVO_TEST_UNREADABLE (REKOVO_TEST_UNREADABLE_DEVICE, a
// loop device over it, without the service), REKOVO_TEST_COPY (a readable
// copy of the unreadable one) and REKOVO_TEST_SAVE (an empty folder) name
// the files. Prints each failed check; exits 1 when one failed.

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <map>

#include "controls/drive_tree.h"
#include "engine/context/recovery_context.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "gui_support.h"
#include "output/save_engine.h"
#include "shell/disk_list_dialog.h"
#include "shell/drive_page.h"
#include "shell/save_report_dialog.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

int failures = 0;

void Check(bool ok, const QString& what) {
    std::fprintf(stderr, "%s %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
    if (!ok) ++failures;
}

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

void TickAll(ItemNode* node) {
    for (; node; node = node->nextSibling) {
        node->ticked = 1;
        TickAll(node->firstChild);
    }
}

// Relative path -> MD5 of every file below `folder`.
std::map<QString, QString> Md5Tree(const QString& folder) {
    std::map<QString, QString> sums;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        sums[QDir(folder).relativeFilePath(path)] = FileMd5(path);
    }
    return sums;
}

// Scans what ctx has open and saves every item into `folder`.
std::map<QString, QString> ScanAndSave(RecoveryContext& ctx, const QString& folder) {
    if (RunScan(ctx, DriveSource::Mounted) != OperationOutcome::Completed || !ctx.rootItem)
        return {};
    TickAll(ctx.rootItem->firstChild);
    ctx.destinationFolder = folder.toStdString();
    // Saved deleted files whose clusters newer files hold bring up the report.
    WhenModal<SaveReportDialog>([](SaveReportDialog* report) { report->accept(); });
    if (SaveTickedItems(ctx, SAVE_TO_FOLDER) != SaveResult::Completed) return {};
    return Md5Tree(folder);
}

int IndexOf(const DrivePage& page, const QString& name) {
    for (size_t i = 0; i < page.records().size(); ++i)
        if (QString::fromStdString(page.records()[i].name) == name) return static_cast<int>(i);
    return -1;
}

void Mark(DrivePage& page, int index) {
    test::Widget<DriveTree>(page, "tree")
        ->setCurrentItem(test::Widget<DriveTree>(page, "tree")->item(index));
    test::Widget<DriveTree>(page, "tree")->mark(index);
}

void WithService() {
    RecoveryContext ctx;
    QtFrontend frontend;
    Boxes boxes(frontend);
    ctx.frontend = &frontend;
    // The system's own lists: UDisks2 (here the fake) says what they hold.
    DrivePage page(ctx, frontend, {});
    page.loadDrives();
    const int readable = IndexOf(page, Env("REKOVO_TEST_READABLE"));
    const int unreadable = IndexOf(page, Env("REKOVO_TEST_UNREADABLE"));
    Check(readable >= 0 && unreadable >= 0, "both volumes of the service are listed");
    if (readable < 0 || unreadable < 0) return;
    const LogicalDriveRecord& locked = page.records()[static_cast<size_t>(unreadable)];
    Check(page.records()[static_cast<size_t>(readable)].fileSystem == "FAT32" &&
              page.records()[static_cast<size_t>(readable)].label == "SAMPLEFAT",
          "the readable one with its file system and label");
    Check(locked.fileSystem == "NTFS" && locked.label == "LOCKEDNTFS",
          "the unreadable one with its file system and label, unopened");
    Mark(page, unreadable);
    Check(test::Widget<QLabel>(page, "panel")->text().contains(QStringLiteral("LOCKEDNTFS")),
          "the panel shows its label");
    page.show();
    QTest::qWait(50);
    Screenshot(&page, QStringLiteral("udisks-drive-page"));
    test::Widget<QPushButton>(page, "next")->click();
    Check(boxes.shown.empty(), "Next shows no box: " + boxes.texts().join(QStringLiteral(" | ")));
    Check(page.result() == QDialog::Accepted && ctx.deviceHandle != nullptr,
          "Next opens the unreadable volume through the service");
    if (!ctx.deviceHandle) return;
    const QString saved = Env("REKOVO_TEST_SAVE") + QStringLiteral("/through-service");
    const QString copied = Env("REKOVO_TEST_SAVE") + QStringLiteral("/from-copy");
    QDir().mkpath(saved);
    QDir().mkpath(copied);
    const std::map<QString, QString> got = ScanAndSave(ctx, saved);
    FreeItemTree(ctx);
    RecoveryContext copyCtx;
    copyCtx.frontend = &frontend;
    Check(OpenVolume(copyCtx, Env("REKOVO_TEST_COPY").toStdString()).status == OpenStatus::Opened,
          "the readable copy opens");
    const std::map<QString, QString> wanted = ScanAndSave(copyCtx, copied);
    FreeItemTree(copyCtx);
    Check(!wanted.empty() && got == wanted,
          QStringLiteral("the save through the service is byte-identical (%1 files, %2 expected)")
              .arg(got.size())
              .arg(wanted.size()));
}

void WithoutService() {
    RecoveryContext ctx;
    QtFrontend frontend;
    Boxes boxes(frontend);
    ctx.frontend = &frontend;
    const QString image = Env("REKOVO_TEST_UNREADABLE_DEVICE");
    DrivePage page(ctx, frontend, {image}, DeviceFolders{NoDevices(), NoDevices()});
    page.loadDrives();
    const int index = IndexOf(page, image);
    Check(index >= 0, "the image is listed");
    if (index < 0) return;
    Mark(page, index);
    page.show();
    boxes.during = [&page](const QString&) { Screenshot(&page, QStringLiteral("udisks-absent")); };
    test::Widget<QPushButton>(page, "next")->click();
    const QString text = boxes.texts().value(0);
    Check(text.startsWith(image + QStringLiteral(": Permission denied; ")) &&
              text.contains(QStringLiteral("UDisks2, which could give access, is not running")) &&
              text.contains(QStringLiteral("run the program as root")) &&
              text.contains(QStringLiteral("disk group")) &&
              text.contains(QStringLiteral("install and start udisks2")),
          "the drive page's box says why and what helps: " + text);
    Check(!text.contains(QStringLiteral("Search lost partitions")),
          "and does not send to the search");

    // The same disk picked in the disk list.
    boxes.shown.clear();
    WhenModal<DiskListDialog>([](DiskListDialog* dialog) {
        dialog->tree()->mark(0);
        dialog->okButton()->click();
    });
    page.searchOrViewExisting();
    const QString disk = boxes.texts().value(0);
    Check(disk.startsWith(image + QStringLiteral(": Permission denied; ")) &&
              disk.contains(QStringLiteral("disk group")) &&
              !disk.contains(QStringLiteral("Search lost partitions")),
          "the disk list's box says why, not to use the search it is in: " + disk);
    Check(!page.showingLostDrives(), "the page still shows the existing drives");
    FreeItemTree(ctx);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    if (mode == QStringLiteral("service"))
        WithService();
    else if (mode == QStringLiteral("absent"))
        WithoutService();
    else
        return 2;
    std::fprintf(stderr, "%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
