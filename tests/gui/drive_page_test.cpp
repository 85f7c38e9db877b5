// The drive page, the disk list and the search dialog on real images.

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "disk/sector_reader.h"
#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "gui_support.h"
#include "search/found_drive.h"
#include "search/logical_drives.h"
#include "shell/artwork.h"
#include "shell/disk_list_dialog.h"
#include "shell/drive_page.h"
#include "shell/drive_tree.h"
#include "shell/search_dialog.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

// A loaded drive page with all it depends on. Members are built in this order and destroyed in
// reverse: `boxes` needs `frontend`, and `page` is given both `ctx` and `frontend`, so `page` has
// to stay last.
struct Page {
    RecoveryContext ctx;
    QtFrontend frontend;
    Boxes boxes{frontend};
    DrivePage page;

    // Both device folders are empty, so the list holds only `images`, whatever disks the machine
    // has. The list is loaded here without showing the page, and a box raised by that load is
    // already answered and recorded by `boxes`.
    explicit Page(const QStringList& images)
        : page(ctx, frontend, images, DeviceFolders{NoDevices(), NoDevices()}) {
        ctx.frontend = &frontend;
        page.loadDrives();
    }
    // Runs before the members are destroyed, so the context is still whole when its item tree is
    // freed.
    ~Page() { FreeItemTree(ctx); }
    // The drives' texts from top to bottom, without the root; a position in this list is also the
    // index that markAndFocus() takes.
    QStringList itemTexts() const {
        QStringList texts;
        for (int i = 0; i < page.tree()->root()->childCount(); ++i)
            texts << page.tree()->root()->child(i)->text(0);
        return texts;
    }
    // Next looks at the current item as well as the mark: with the focus on the root it does
    // nothing even when a drive is marked. Tests that press Next therefore set both.
    void markAndFocus(int index) {
        page.tree()->setCurrentItem(page.tree()->item(index));
        page.tree()->mark(index);
    }
};

// The disk list of the page's search: marks disk `disk` and presses OK.
void SearchDisk(Page& page, int disk) {
    // Armed before the search is started, because searchOrViewExisting() blocks while the disk
    // list is open. Marking has to come before the click, as OK is disabled until a disk is
    // marked.
    WhenModal<DiskListDialog>([disk](DiskListDialog* dialog) {
        Screenshot(dialog, QStringLiteral("disk-list"));
        dialog->tree()->mark(disk);
        dialog->okButton()->click();
    });
    // This same call goes back to the existing drives when lost ones are showing, so SearchDisk()
    // needs a page that shows existing drives. The search window needs no answer here, since it
    // closes by itself when its search ends.
    page.page.searchOrViewExisting();
}

// A copy of disk-lost.img whose lost NTFS drive 3 has the first records of
// its MFT and of the MFT's mirror overwritten.
QString DamagedNtfsDisk() {
    // The damage is done to a copy in memory and saved under another name. The unpacked fixture is
    // shared by the whole test program and has to stay as it is for the other slots.
    QFile source(Fixture(QStringLiteral("disk-lost")));
    if (!source.open(QIODevice::ReadOnly)) qFatal("cannot read disk-lost");
    QByteArray disk = source.readAll();
    // The byte at which the NTFS volume starts: sector 172032 * 512 = 88080384.
    const qint64 start = 172032LL * 512;
    // Reads a little-endian number from its last byte down: the bytes 00 02 give 2 first, then 2
    // << 8 | 0 = 512. The cast to uchar matters, since a byte of 0x80 or more could otherwise be
    // widened as a negative number and set all the higher bits.
    const auto le = [&disk](qint64 at, int bytes) {
        quint64 value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uchar>(disk[at + i]);
        return value;
    };
    // NTFS keeps the bytes per sector at offset 11 of its boot sector and the sectors per cluster
    // at 13; 512 and 8, for example, would give clusters of 4096 bytes.
    const qint64 clusterBytes = le(start + 11, 2) * le(start + 13, 1);
    // Offsets 48 and 56 hold the first clusters of the MFT and of its mirror, both counted from
    // the start of the volume, hence `start` in the sum. Both copies are overwritten so that
    // neither can stand in for the other.
    for (const int field : {48, 56}) {
        const qint64 records = start + static_cast<qint64>(le(start + field, 8)) * clusterBytes;
        // 4096 bytes, which is four records of 1024 bytes. The boot sector stays intact, so a
        // search can still recognise the drive.
        for (qint64 i = 0; i < 4 * 1024; ++i) disk[records + i] = static_cast<char>(0xA5);
    }
    return ScratchFile(QStringLiteral("disk-damaged-ntfs.img"), disk);
}

// Presses Stop at the search's first percentage.
class StoppedSearch : public SearchDialog {
public:
    using SearchDialog::SearchDialog;
    // The base class goes first, so the label already shows the percentage when Stop is pressed.
    // `stopped` limits this to one click, however many percentages follow.
    void showPercent(uint32_t percent) override {
        SearchDialog::showPercent(percent);
        if (!stopped) stopButton()->click();
        stopped = true;
    }
    // Also tells the test that a percentage was reported at all.
    bool stopped = false;
};

}  // namespace

// Most slots work through a Page, whose destructor frees the item tree. The slots that run a
// SearchDialog on a context of their own call FreeItemTree() themselves at the end.
class DrivePageTest : public QObject {
    Q_OBJECT
private slots:
    void windowAndArtwork() {
        // With no images the load raises the "no drives" box; Page answers it, so it doesn't hold
        // up the test.
        Page p({});
        QCOMPARE(p.page.windowTitle(), QStringLiteral("Vantrel Rekovo"));
        QCOMPARE(p.page.size(), QSize(650, 500));
        QVERIFY(p.page.isSizeGripEnabled());
        for (const char* name : {"banner.svg", "sidebar.svg", "computer.svg", "drive.svg", "disk.svg",
                                 "state-marked.svg", "state-unmarked.svg", "help.svg", "pause.svg",
                                 "resume.svg", "stop.svg", "rekovo.svg", "clip-disk.svg", "clip-lens.svg"})
            QVERIFY2(!ArtworkPixmap(QLatin1String(name)).isNull(), name);
    }

    void panelTextsKeepTheirWords() {
        // Compared in full, so the leading spaces and the blank line between the two paragraphs
        // count as part of the text.
        QCOMPARE(PanelText(kFoundDrivesText),
                 QStringLiteral(" Select the partition which has lost or deleted data that needs to be "
                                "recovered.\n\n If you want to recover from existing mounted partitions, "
                                "click \"View existing partitions\" (Alt + V) button."));
        QVERIFY(PanelText(kWelcomeText).endsWith(
            QStringLiteral("select the option \"Search lost partitions\" to find and recover lost partition.")));
    }

    void theListIsLoadedOnceThePageShows() {
        // Built by hand because Page loads the drives in its constructor, and this test needs the
        // state before that.
        RecoveryContext ctx;
        QtFrontend frontend;
        ctx.frontend = &frontend;
        DrivePage page(ctx, frontend, {Fixture("sample")}, DeviceFolders{NoDevices(), NoDevices()});
        QCOMPARE(page.panel()->text(), QStringLiteral("Information"));
        QCOMPARE(page.panel()->styleSheet(), QStringLiteral("color: #0000ff;"));  // blue until loaded
        QVERIFY(page.records().empty());
        page.show();
        // The load doesn't have to be finished when show() returns, so this keeps the event loop
        // running until the record appears or the wait times out.
        QTRY_COMPARE(page.records().size(), size_t{1});
        QCOMPARE(page.panel()->styleSheet(), QString());
        QCOMPARE(page.panel()->text(), PanelText(kWelcomeText));
        QVERIFY(page.searchButton()->isEnabled());
        QVERIFY(page.refreshButton()->isEnabled());
    }

    void nothingToList() {
        Page p({});
        // The whole list is compared, so a second box would fail this as well.
        QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kNoDrivesText)});
        QCOMPARE(p.boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(p.boxes.shown[0].icon, Icon::Error);
        QVERIFY(!p.page.nextButton()->isEnabled());
    }

    // The column names have to match those fetched in eachKindOfDrive(), which runs once for each
    // row with a fresh page.
    void eachKindOfDrive_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("fileSystem");
        QTest::newRow("FAT32 sample") << "sample" << "FAT32";
        QTest::newRow("FAT16") << "fat16-16m" << "FAT16";
        QTest::newRow("NTFS") << "ntfs-512" << "NTFS";
        QTest::newRow("exFAT") << "exfat-512" << "exFAT";
        QTest::newRow("FAT12 floppy") << "fat12-floppy" << "FAT12";
    }
    void eachKindOfDrive() {
        QFETCH(QString, image);
        QFETCH(QString, fileSystem);
        const QString path = Fixture(image);
        Page p({path});
        QVERIFY(p.boxes.shown.empty());
        QCOMPARE(p.page.tree()->root()->text(0), QStringLiteral("My Computer"));
        QVERIFY(p.page.tree()->root()->isExpanded());
        QCOMPARE(p.itemTexts(), QStringList{"Local Disk (" + path + ")  " + fileSystem});
        QCOMPARE(p.page.panel()->text(), PanelText(kWelcomeText));
        // Next is off while no drive is marked, even though one is listed; marking it below turns
        // it on.
        QVERIFY(!p.page.nextButton()->isEnabled());
        QVERIFY(p.page.searchButton()->isEnabled());
        QVERIFY(p.page.refreshButton()->isEnabled());
        QCOMPARE(p.page.searchButton()->text(), QStringLiteral("&Search lost partitions"));

        p.markAndFocus(0);
        QVERIFY(p.page.nextButton()->isEnabled());
        const LogicalDriveRecord& record = p.page.records()[0];
        const QString details = p.page.panel()->text();
        // The spaces before the colon belong to the text, as they do in the lines checked below,
        // so a change in the padding fails here.
        QVERIFY(details.startsWith("Name                                   :  " + path + "\n\n"));
        // A record of media type 12 reads as a fixed disk and any other value as removable.
        QVERIFY(details.contains(QStringLiteral("Media type                           :  ") +
                                 (record.mediaType == 12 ? "Fixed hard disk media" : "Removable media")));
        QVERIFY(details.contains("Size                                     :  " +
                                 QString::fromStdString(record.sizeText) + "\n\n"));
        QVERIFY(details.contains("Volume serial number         :  " +
                                 QString::fromStdString(record.serial) + "\n\n"));
        QVERIFY(details.endsWith("File system                          :  " + fileSystem + "\n\n"));
        // One row only, since each further row would overwrite the same picture.
        if (image == QLatin1String("sample")) Screenshot(&p.page, QStringLiteral("drive-page"));
    }

    void openImageAddsAnImageToTheList() {
        Page p({Fixture("sample")});
        const QString added = Fixture("fat16-16m");
        // Armed before the click, which returns only after the file dialog has closed; `added` can
        // therefore be captured by reference.
        WhenModal<QFileDialog>([&added](QFileDialog* dialog) {
            Screenshot(dialog, QStringLiteral("open-image"));
            dialog->selectFile(added);
            // accept() is protected in QFileDialog, but as a slot it can still be called by name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        p.page.openImageButton()->click();
        // The added image comes after those already there, so the first drive keeps its index.
        QCOMPARE(p.page.images(), (QStringList{Fixture("sample"), added}));
        QCOMPARE(p.itemTexts().size(), 2);
        QCOMPARE(p.itemTexts()[1], "Local Disk (" + added + ")  FAT16");
        // The same image twice is listed once.
        p.page.addImages({added});
        QCOMPARE(p.itemTexts().size(), 2);
    }

    void markingMovesTheStateImage() {
        Page p({Fixture("sample"), Fixture("fat16-16m")});
        p.page.show();
        // The clicks below aim at positions inside the tree, so the window has to be laid out and
        // on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        DriveTree* tree = p.page.tree();
        // A click on the state image marks the drive, and one on its name too.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateImageRect(1).center());
        QCOMPARE(tree->markedIndex(), 1);
        QVERIFY(p.page.nextButton()->isEnabled());
        const QRect row = tree->visualItemRect(tree->item(0));
        // Five pixels in from the right end of the item, well away from the state image. The mark
        // was on drive 1, so this click has to move it.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 5, row.center().y()));
        QCOMPARE(tree->markedIndex(), 0);
        // The root is never marked.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->root()).center());
        QCOMPARE(tree->markedIndex(), 0);
        // Space on another drive moves the mark; on the root it does nothing.
        tree->setCurrentItem(tree->item(1));
        // The click before left the focus elsewhere, so setCurrentItem() chooses the drive that
        // Space acts on.
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(tree->markedIndex(), 1);
        tree->setCurrentItem(tree->root());
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(tree->markedIndex(), 1);
        // With the focus on the root, Next does nothing.
        p.page.nextButton()->click();
        QCOMPARE(p.page.result(), int(QDialog::Rejected));
        QVERIFY(p.boxes.shown.empty());
    }

    // The images are unpacked or written while this table is built, before the first row runs. The
    // two rows that must not open are 1 MiB of zeros and a text of 11 bytes, shorter than a single
    // sector.
    void nextOnAMountedImage_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::newRow("FAT32 image") << Fixture("sample") << true;
        QTest::newRow("NTFS image") << Fixture("ntfs-512") << true;
        QTest::newRow("FAT32 image of 4 KiB sectors") << Fixture("fat32-s4096") << true;
        QTest::newRow("FAT12 image") << Fixture("fat12") << true;
        QTest::newRow("exFAT image of 4 KiB sectors") << Fixture("exfat-4kn") << true;
        QTest::newRow("no volume") << ScratchFile("zeros.img", QByteArray(1 << 20, '\0')) << false;
        QTest::newRow("text file") << ScratchFile("notes.txt", QByteArray("not a disk\n")) << false;
    }
    void nextOnAMountedImage() {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        Page p({path});
        // An image without a volume may fail in two ways: it is left out of the list, which ends
        // the test here, or it is listed and Next reports that it can't be opened.
        if (!opens && p.page.records().empty()) {
            // Not even listed: nothing can be opened.
            QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kNoDrivesText)});
            return;
        }
        p.markAndFocus(0);
        p.page.nextButton()->click();
        if (opens) {
            QVERIFY(p.boxes.shown.empty());
            QCOMPARE(p.page.result(), int(QDialog::Accepted));
            QCOMPARE(p.page.driveSource(), DriveSource::Mounted);
            // On success Next leaves in the context what later steps work with: the drive's name,
            // its file system and an open device.
            QCOMPARE(QString::fromStdString(p.ctx.partitionName), path);
            QCOMPARE(QString::fromStdString(p.ctx.fileSystemText),
                     QString::fromStdString(p.page.records()[0].fileSystem));
            QVERIFY(p.ctx.deviceHandle != nullptr);
            return;
        }
        QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kOpenFailedText)});
        QCOMPARE(p.boxes.shown[0].caption, QStringLiteral("Error"));
        // A failed open keeps the page up for another choice, with the mark gone and Next off
        // again.
        QCOMPARE(p.page.result(), int(QDialog::Rejected));
        QVERIFY(!p.page.nextButton()->isEnabled());
        QCOMPARE(p.page.tree()->markedIndex(), -1);  // list rebuilt
    }

    void searchListsTheLostDrives() {
        const QString disk = Fixture("disk-lost");
        Page p({disk});
        // Returns when the search is over and the page already lists its results, so they can be
        // checked at once.
        SearchDisk(p, 0);
        QVERIFY(p.boxes.shown.empty());
        QVERIFY(p.page.showingLostDrives());
        // The drives are numbered from 0 in list order, so the number in a name is also the index
        // to mark.
        QCOMPARE(p.itemTexts(), (QStringList{"Local Disk (Lost logical drive 0)  FAT16",
                                             "Local Disk (Lost logical drive 1)  FAT32",
                                             "Local Disk (Lost logical drive 2)  FAT32",
                                             "Local Disk (Lost logical drive 3)  NTFS",
                                             "Local Disk (Lost logical drive 4)  NTFS"}));
        QCOMPARE(p.page.searchButton()->text(), QStringLiteral("&View existing partitions"));
        QCOMPARE(p.page.panel()->text(), PanelText(kFoundDrivesText));
        p.markAndFocus(1);
        QVERIFY(p.page.panel()->text().contains("Size                                     :  33.00 MB"));
        Screenshot(&p.page, QStringLiteral("drive-page-lost-drives"));

        p.page.nextButton()->click();
        QCOMPARE(p.page.result(), int(QDialog::Accepted));
        QCOMPARE(p.page.driveSource(), DriveSource::Found);
        QCOMPARE(p.ctx.partitionName, std::string("Lost logical drive 1"));
        QCOMPARE(p.ctx.fileSystemText, std::string("FAT32"));
        // The start of the chosen drive, counted in sectors of the whole disk: 20480 * 512 bytes
        // is 10 MiB into the image.
        QCOMPARE(p.ctx.volume.partitionStartLba, uint64_t{20480});
    }

    void backToTheExistingDrives() {
        Page p({Fixture("disk-lost")});
        SearchDisk(p, 0);
        // Lost drives are showing, so this call opens no disk list and needs no WhenModal().
        p.page.searchOrViewExisting();
        QVERIFY(!p.page.showingLostDrives());
        QVERIFY(p.ctx.foundDrives.empty());
        QCOMPARE(p.page.searchButton()->text(), QStringLiteral("&Search lost partitions"));
        // The existing drives are loaded from the event loop, not within the call. The panel first
        // shows its interim text, and the items are checked only after the welcome text has come
        // back.
        QCOMPARE(p.page.panel()->text(), QStringLiteral("Information"));
        QTRY_COMPARE(p.page.panel()->text(), PanelText(kWelcomeText));
        QCOMPARE(p.itemTexts().size(), 1);
        QVERIFY(p.itemTexts()[0].startsWith("Local Disk (" + Fixture("disk-lost")));
    }

    void aSearchThatFindsNothing() {
        Page p({ScratchFile("blank-disk.img", QByteArray(1 << 20, '\0'))});
        SearchDisk(p, 0);
        // One box over the load and the search together. The page stays with the existing drives,
        // so the button still offers a search instead of the way back.
        QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kNoDrivesText)});
        QVERIFY(!p.page.showingLostDrives());
        QCOMPARE(p.page.searchButton()->text(), QStringLiteral("&Search lost partitions"));
        QCOMPARE(p.page.panel()->text(), PanelText(kWelcomeText));
    }

    void cancellingTheDiskListChangesNothing() {
        Page p({Fixture("disk-lost")});
        // Taken before the dialog opens, to compare the whole list with afterwards.
        const QStringList before = p.itemTexts();
        WhenModal<DiskListDialog>([](DiskListDialog* dialog) {
            // Nothing is marked when the list opens, so OK is off until the user picks a disk.
            QVERIFY(!dialog->okButton()->isEnabled());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Physical Disk"));
            QCOMPARE(dialog->tree()->root()->text(0), QStringLiteral("My Computer"));
            QCOMPARE(dialog->tree()->root()->childCount(), 1);
            QVERIFY(dialog->tree()->item(0)->text(0).startsWith(QStringLiteral("Disk # ")));
            dialog->reject();
        });
        p.page.searchOrViewExisting();
        QCOMPARE(p.itemTexts(), before);
        QVERIFY(!p.page.showingLostDrives());
    }

    void aFoundNtfsDriveWithDamagedRecords() {
        Page p({DamagedNtfsDisk()});
        SearchDisk(p, 0);
        // The damaged drive is still found and listed with the other four; the damage comes to
        // light only when Next tries to open it.
        QCOMPARE(p.page.records().size(), size_t{5});
        p.markAndFocus(3);
        p.page.nextButton()->click();
        // Another text than for a mounted image that fails to open, but the page ends up in the
        // same state: no mark, Next off, no result.
        QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kCorruptFoundDriveText)});
        QCOMPARE(p.boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(p.page.result(), int(QDialog::Rejected));
        QVERIFY(!p.page.nextButton()->isEnabled());
        QCOMPARE(p.page.tree()->markedIndex(), -1);
    }

    void theSearchDialogCannotBeClosedWhileItRuns() {
        RecoveryContext ctx;
        QtFrontend frontend;
        ctx.frontend = &frontend;
        // The disk list is built and the disk opened by hand, steps for which the page isn't used
        // here. at() throws on an empty list, so a disk that was not listed can't go unnoticed.
        std::vector<PhysicalDiskRecord> disks =
            ListPhysicalDisks(NoDevices(), NoDevices(), {Fixture("disk-lost").toStdString()});
        QVERIFY(OpenDiskForSearch(ctx, disks.at(0)));
        SearchDialog dialog(ctx, frontend, 12);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Lost partitions search"));
        QCOMPARE(dialog.stopButton()->text(), QStringLiteral("&Stop"));
        QCOMPARE(dialog.percentLabel()->text(), QStringLiteral("0%"));
        Screenshot(&dialog, QStringLiteral("search-dialog"));
        dialog.reject();  // Esc does nothing before the search has ended
        // Blocks until the search is over. Had the reject() above taken effect, the search would
        // not end as Accepted with all five drives.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));  // ends with its search only
        QVERIFY(!dialog.searching());
        // The run flag is back to 0 after a full search, and after a stopped one too, as the next
        // test checks.
        QCOMPARE(ctx.keepRunning.load(), 0u);
        QCOMPARE(dialog.percentLabel()->text(), QStringLiteral("100%"));
        QCOMPARE(ctx.foundDrives.size(), size_t{5});
        FreeItemTree(ctx);
    }

    void stoppingTheSearchKeepsWhatItFound() {
        RecoveryContext ctx;
        QtFrontend frontend;
        ctx.frontend = &frontend;
        std::vector<PhysicalDiskRecord> disks =
            ListPhysicalDisks(NoDevices(), NoDevices(), {Fixture("disk-lost").toStdString()});
        QVERIFY(OpenDiskForSearch(ctx, disks.at(0)));
        StoppedSearch dialog(ctx, frontend, 12);
        // Stopping counts as Accepted, the same as a full run, so the result alone doesn't tell
        // the two apart; the percentage does.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.stopped);
        QVERIFY(dialog.percentLabel()->text() != QStringLiteral("100%"));
        // The first lost drive starts at sector 2048, well past the first percent.
        QVERIFY(ctx.foundDrives.size() < 5);
        QCOMPARE(ctx.keepRunning.load(), 0u);
        FreeItemTree(ctx);
    }
};

// The scratch folder lives as long as this program, so an image unpacked by one slot is reused by
// the later ones.
QTEST_MAIN(DrivePageTest)
#include "drive_page_test.moc"
