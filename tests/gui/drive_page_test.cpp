// The drive page, the disk list and the search dialog on real images.

#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>
#include <QtTest>

#include "controls/drive_tree.h"
#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/sector_reader.h"
#include "gui_support.h"
#include "res/artwork.h"
#include "search/found_drive.h"
#include "search/logical_drives.h"
#include "settings/settings.h"
#include "shell/disk_list_dialog.h"
#include "shell/drive_page.h"
#include "shell/lost_drive_search.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

// One drive page with what it needs to live. The order of the members matters: the context and the
// frontend are made before the page that refers to them and destroyed after it, and `boxes` is
// attached before the page can open a message box.
struct Page {
    RecoveryContext ctx;
    QtFrontend frontend;
    Boxes boxes{frontend};
    DrivePage page;

    // Loads the list by a direct call, so a test can read the drives without showing the page or
    // running the event loop. Tests about the first showing build a DrivePage by hand instead.
    explicit Page(const QStringList& images)
        : page(ctx, frontend, images, DeviceFolders{NoDevices(), NoDevices()}) {
        ctx.frontend = &frontend;
        page.loadDrives();
    }
    // The body runs before the members are destroyed, while the context is still whole. It also
    // runs for tests that opened no drive, so FreeItemTree has to accept a context without a tree.
    ~Page() { FreeItemTree(ctx); }
    // The drives are the direct children of the root item, My Computer, and come in list order,
    // which is also the order of the indexes that mark() and item() take.
    QStringList itemTexts() const {
        QStringList texts;
        for (int i = 0; i < test::Widget<DriveTree>(page, "tree")->root()->childCount(); ++i)
            texts << test::Widget<DriveTree>(page, "tree")->root()->child(i)->text(0);
        return texts;
    }
    // The current item and the mark are two separate states of the tree. Next needs a mark and a
    // current item other than the root, so both are set here, as a click on the drive would do.
    void markAndFocus(int index) {
        test::Widget<DriveTree>(page, "tree")
            ->setCurrentItem(test::Widget<DriveTree>(page, "tree")->item(index));
        test::Widget<DriveTree>(page, "tree")->mark(index);
    }
};

// The disk list of the page's search: marks disk `disk` and presses OK.
void SearchDisk(Page& page, int disk) {
    // The handler has to be registered before the call below, which does not return while the disk
    // list is open. Marking comes before OK because the button is off until a disk is marked. The
    // page must be showing the existing drives: when it shows lost ones, the same call goes back
    // to the list and opens no dialog.
    WhenModal<DiskListDialog>([disk](DiskListDialog* dialog) {
        Screenshot(dialog, QStringLiteral("disk-list"));
        dialog->tree()->mark(disk);
        dialog->okButton()->click();
    });
    page.page.searchOrViewExisting();
}

// A copy of disk-lost.img whose lost NTFS drive 3 has the first records of
// its MFT and of the MFT's mirror overwritten.
QString DamagedNtfsDisk() {
    QFile source(Fixture(QStringLiteral("disk-lost")));
    if (!source.open(QIODevice::ReadOnly)) qFatal("cannot read disk-lost");
    QByteArray disk = source.readAll();
    // The start of lost drive 3 in bytes: sector 172032 * 512 = 88080384. It is tied to the layout
    // of the disk-lost image and has to change with it.
    const qint64 start = 172032LL * 512;
    // Reads a little-endian number by starting at its highest byte: the bytes 00 02 give 2, then 2
    // * 256 + 0 = 512. The cast to uchar matters, since a negative char would fill the upper bits
    // with ones.
    const auto le = [&disk](qint64 at, int bytes) {
        quint64 value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uchar>(disk[at + i]);
        return value;
    };
    // Bytes per sector times sectors per cluster, from the NTFS boot sector; 512 * 8 would give
    // 4096. The boot sector itself is left as it is, so the search can still find the drive.
    const qint64 clusterBytes = le(start + 11, 2) * le(start + 13, 1);
    // These fields hold the first cluster of the MFT and of its mirror. Both places are
    // overwritten, because the mirror repeats the first records and could stand in for them.
    for (const int field : {48, 56}) {
        const qint64 records = start + static_cast<qint64>(le(start + field, 8)) * clusterBytes;
        // 4096 bytes cover four records of the usual 1024 bytes.
        for (qint64 i = 0; i < 4 * 1024; ++i) disk[records + i] = static_cast<char>(0xA5);
    }
    return ScratchFile(QStringLiteral("disk-damaged-ntfs.img"), disk);
}

// Presses Stop at the search's first percentage.
class StoppedSearch : public OperationWindow {
public:
    StoppedSearch(RecoveryContext& ctx, QtFrontend& frontend, uint8_t mediaCode)
        : OperationWindow(ctx, frontend, LostDriveSearch(ctx, mediaCode)) {}
    // The base class shows the percentage first, then Stop is pressed once, however many
    // percentages follow. A test can read `stopped` to learn that a percentage came at all.
    void showPercent(uint32_t percent) override {
        OperationWindow::showPercent(percent);
        if (!stopped) findChild<QPushButton*>(QStringLiteral("stop"))->click();
        stopped = true;
    }
    bool stopped = false;
};

// A file the test process cannot read: as root, for the time of `check`,
// the process reads as nobody (root reads any file).
// The scratch folder lets nobody pass meanwhile, to reach the other images.
template <class Check>
void AsAnUnreadingUser(Check check) {
    // Run by an ordinary user, the file's permissions are enough and nothing is switched. For root
    // just the effective user changes; the real one stays root, which is what allows the way back.
    const bool root = geteuid() == 0;
    const QByteArray folder = ScratchFolder().path().toLocal8Bit();
    // The folder is opened up first, because nobody may not change its mode afterwards. Mode 0711
    // lets others pass through the folder without listing it.
    if (root && (chmod(folder.constData(), 0711) != 0 || seteuid(65534) != 0))
        qFatal("cannot read as nobody");
    check();
    // The reverse order for the same reason: root again first, then the folder's mode.
    if (root && (seteuid(0) != 0 || chmod(folder.constData(), 0700) != 0))
        qFatal("cannot go back to root");
}

QString UnreadableImage() {
    // The file has content, so being empty cannot be the reason it is refused. With no permission
    // bits left even its owner cannot read it, but root can, hence AsAnUnreadingUser.
    const QString path = ScratchFile(QStringLiteral("unreadable.img"), QByteArray(4096, 'u'));
    QFile::setPermissions(path, QFileDevice::Permissions());
    return path;
}

// The top of the tree in the page's coordinates.
int TreeTop(const Page& p) {
    // Mapped to the page, so that a change in the panel's height above the tree would show as a
    // different number.
    return test::Widget<DriveTree>(p.page, "tree")->mapTo(&p.page, QPoint(0, 0)).y();
}

// The panel's details as the page shows them: each line's label and value
// (without the places a long value may break at), and the text after them.
struct PanelDetails {
    // Keyed by label and so without the order of the rows; `labels` keeps that order.
    QMap<QString, QString> values;
    QStringList labels;
    QStringList colons;  // the column between labels and values
    QString after;
};
// Lets a QTextDocument parse the panel's HTML and reads the table cell by cell, so the tests
// depend on what is shown and not on the markup. A text without a table, such as the welcome text,
// gives empty details.
PanelDetails DetailsShown(const QLabel* panel) {
    QTextDocument shown;
    shown.setHtml(panel->text());
    PanelDetails details;
    for (QTextFrame* frame : shown.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        for (int row = 0; row < table->rows(); ++row) {
            const auto cell = [&](int column) {
                // Setting the end position with KeepAnchor selects the whole cell. The zero-width
                // spaces that let a long path wrap are removed, or the value would not equal the
                // path.
                QTextCursor text = table->cellAt(row, column).firstCursorPosition();
                text.setPosition(table->cellAt(row, column).lastPosition(),
                                 QTextCursor::KeepAnchor);
                return text.selectedText().remove(QChar(0x200B));
            };
            details.labels << cell(0);
            details.colons << cell(1).trimmed();
            details.values.insert(cell(0), cell(2));
        }
        QTextCursor rest(&shown);
        // One past the table's last position is where the text below it begins; from there to the
        // end of the document is the note, empty when there is none.
        rest.setPosition(table->lastPosition() + 1);
        rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        details.after = rest.selectedText().trimmed();
    }
    return details;
}

}  // namespace

// Each slot works on its own page or window, over images from Fixture or the scratch folder, and
// passes NoDevices for the device folders so that the machine's own drives cannot change a list.
// Message boxes go to Boxes and are read afterwards. Real dialogs are answered by WhenModal, set
// up before the call that opens them.
class DrivePageTest : public QObject {
    Q_OBJECT
private slots:
    void windowAndArtwork() {
        // An empty image list is enough here; the box saying that there are no drives lands in
        // `boxes` and is not looked at.
        Page p({});
        QCOMPARE(p.page.windowTitle(), QStringLiteral("Vantrel Rekovo"));
        QCOMPARE(p.page.size(), QSize(650, 500));
        QVERIFY(p.page.isSizeGripEnabled());
        // A pixmap is null when its artwork cannot be loaded; the name is printed to tell which
        // one failed.
        for (const char* name :
             {"banner.svg", "sidebar.svg", "computer.svg", "drive.svg", "disk.svg",
              "state-marked.svg", "state-unmarked.svg", "help.svg", "pause.svg", "resume.svg",
              "stop.svg", "rekovo.svg", "clip-disk.svg", "clip-lens.svg"})
            QVERIFY2(!ArtworkPixmap(QLatin1String(name)).isNull(), name);
    }

    void panelTextsKeepTheirWords() {
        QCOMPARE(PanelText(kFoundDrivesText),
                 QStringLiteral(
                     " Select the partition which has lost or deleted data that needs to be "
                     "recovered.\n\n If you want to recover from existing mounted partitions, "
                     "click \"View existing partitions\" (Alt + V) button."));
        QVERIFY(PanelText(kWelcomeText)
                    .endsWith(QStringLiteral("select the option \"Search lost partitions\" to find "
                                             "and recover lost partition.")));
    }

    // Page is not used here, because its constructor loads the list at once. The load comes from
    // the event loop after show(), so the texts are checked before it and the records are waited
    // for after it.
    void theListIsLoadedOnceThePageShows() {
        RecoveryContext ctx;
        QtFrontend frontend;
        ctx.frontend = &frontend;
        DrivePage page(ctx, frontend, {Fixture("sample")}, DeviceFolders{NoDevices(), NoDevices()});
        QCOMPARE(test::Widget<QLabel>(page, "panel")->text(), QStringLiteral("Information"));
        QCOMPARE(test::Widget<QLabel>(page, "panel")->styleSheet(),
                 QStringLiteral("color: #0000ff;"));  // blue until loaded
        QVERIFY(page.records().empty());
        page.show();
        QTRY_COMPARE(page.records().size(), size_t{1});
        // The blue of the waiting text has to go too, or the welcome text would appear in it.
        QCOMPARE(test::Widget<QLabel>(page, "panel")->styleSheet(), QString());
        QCOMPARE(test::Widget<QLabel>(page, "panel")->text(), PanelText(kWelcomeText));
        QVERIFY(test::Widget<QPushButton>(page, "search")->isEnabled());
        QVERIFY(test::Widget<QPushButton>(page, "refresh")->isEnabled());
    }

    void nothingToList() {
        Page p({});
        QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kNoDrivesText)});
        QCOMPARE(p.boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(p.boxes.shown[0].icon, Icon::Error);
        QVERIFY(!test::Widget<QPushButton>(p.page, "next")->isEnabled());
    }

    // The label tells apart the FAT32, FAT16, NTFS, exFAT and FAT12 rows, and the second column is
    // the text expected both in the list and in the panel.
    void eachKindOfDrive_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("fileSystem");
        QTest::newRow("FAT32 sample") << "sample"
                                      << "FAT32";
        QTest::newRow("FAT16") << "fat16-16m"
                               << "FAT16";
        QTest::newRow("NTFS") << "ntfs-512"
                              << "NTFS";
        QTest::newRow("exFAT") << "exfat-512"
                               << "exFAT";
        QTest::newRow("FAT12 floppy") << "fat12-floppy"
                                      << "FAT12";
    }
    void eachKindOfDrive() {
        QFETCH(QString, image);
        QFETCH(QString, fileSystem);
        const QString path = Fixture(image);
        Page p({path});
        QVERIFY(p.boxes.shown.empty());
        QCOMPARE(test::Widget<DriveTree>(p.page, "tree")->root()->text(0),
                 QStringLiteral("My Computer"));
        QVERIFY(test::Widget<DriveTree>(p.page, "tree")->root()->isExpanded());
        QCOMPARE(p.itemTexts(), QStringList{"Local Disk (" + path + ")  " + fileSystem});
        QCOMPARE(test::Widget<QLabel>(p.page, "panel")->text(), PanelText(kWelcomeText));
        // A drive in the list is not enough for Next: nothing is marked yet.
        QVERIFY(!test::Widget<QPushButton>(p.page, "next")->isEnabled());
        QVERIFY(test::Widget<QPushButton>(p.page, "search")->isEnabled());
        QVERIFY(test::Widget<QPushButton>(p.page, "refresh")->isEnabled());
        QCOMPARE(test::Widget<QPushButton>(p.page, "search")->text(),
                 QStringLiteral("&Search lost partitions"));

        p.markAndFocus(0);
        QVERIFY(test::Widget<QPushButton>(p.page, "next")->isEnabled());
        const LogicalDriveRecord& record = p.page.records()[0];
        const PanelDetails details = DetailsShown(test::Widget<QLabel>(p.page, "panel"));
        // Just the first five labels are compared, since rows such as the volume label or the
        // start sector may follow them.
        QCOMPARE(details.labels.mid(0, 5), QStringList({"Name", "Media type", "Size",
                                                        "Volume serial number", "File system"}));
        QCOMPARE(details.colons, QStringList(details.labels.size(), QStringLiteral(":")));
        QCOMPARE(details.values["Name"], path);
        // A media type of 12 reads as a fixed disk and any other as removable, which covers the
        // floppy image as well.
        QCOMPARE(details.values["Media type"],
                 QString(record.mediaType == 12 ? "Fixed hard disk media" : "Removable media"));
        // Compared with the record, not with a fixed text, so the test holds for each image
        // whatever its size and serial number.
        QCOMPARE(details.values["Size"], QString::fromStdString(record.sizeText));
        QCOMPARE(details.values["Volume serial number"], QString::fromStdString(record.serial));
        QCOMPARE(details.values["File system"], fileSystem);
        if (image == QLatin1String("sample")) Screenshot(&p.page, QStringLiteral("drive-page"));
    }

    // A volume image shorter than its boot sector says is named so when
    // marked; a whole one is not.
    void cutShortImageIsNamedInThePanel() {
        // 4 << 20 keeps the first 4 MiB. The boot sector still tells of a 16 MB volume, so 16 - 4
        // = 12.0 MB lie past the end, which is the number in the note.
        QFile source(Fixture(QStringLiteral("fat16-16m")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString cut = ScratchFile(QStringLiteral("fat16-cut.img"), source.read(4 << 20));
        // The cut image and the whole one share a page, so marking the second also shows that the
        // note goes away again.
        Page p({cut, Fixture("fat16-16m")});
        p.markAndFocus(0);
        const PanelDetails details = DetailsShown(test::Widget<QLabel>(p.page, "panel"));
        QCOMPARE(details.labels.mid(details.labels.size() - 2),
                 QStringList({"File system", "Volume label"}));
        QCOMPARE(details.values["File system"], QStringLiteral("FAT16"));
        QCOMPARE(details.values["Volume label"], QStringLiteral("REKOVO"));
        QCOMPARE(
            details.after,
            QStringLiteral(
                "The volume runs 12.0 MB past the end of the image: items there cannot be read."));
        // The panel has the room for the note.
        p.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        QLabel* panel = test::Widget<QLabel>(p.page, "panel");
        // heightForWidth tells how tall the wrapped text is at the panel's width; a larger value
        // than the height would mean that the note is cut off.
        QVERIFY(panel->heightForWidth(panel->width()) <= panel->height());
        Screenshot(&p.page, QStringLiteral("drive-page-cut-short"));
        p.markAndFocus(1);
        QVERIFY(!test::Widget<QLabel>(p.page, "panel")
                     ->text()
                     .contains(QStringLiteral("past the end")));
    }

    // A whole-disk image with a partition table is listed as its partitions,
    // each a drive of its own (logical ones of an extended partition too);
    // Next opens one, even the NTFS partition without a backup boot sector,
    // which the search cannot find. The disk list keeps the whole images.
    void imagePartitionsAreDrives() {
        const QString mbr = Fixture("mbr-ntfs"), gpt = Fixture("gpt-fat");
        // The image is kept packed. `xz -dc` writes it to standard output, which goes to the file
        // because the redirection is set before the start.
        const QString ext = ScratchFolder().filePath(QStringLiteral("ext-part-test-2.dd"));
        QProcess xz;
        xz.setStandardOutputFile(ext);
        xz.start(QStringLiteral("xz"),
                 {QStringLiteral("-dc"),
                  QStringLiteral(REKOVO_SOURCE_DIR "/tests/fixtures/dftt/ext-part-test-2.dd.xz")});
        QVERIFY(xz.waitForFinished(60000) && xz.exitCode() == 0);
        Page p({mbr, gpt, ext});
        const auto item = [](const QString& image, int number, const char* fileSystem) {
            return "Local Disk (" + image + ", partition " + QString::number(number) + ")  " +
                   fileSystem;
        };
        QStringList expected{item(mbr, 1, "NTFS"), item(mbr, 2, "NTFS"), item(gpt, 1, "FAT16"),
                             item(gpt, 2, "NTFS")};
        // There is no 4 in the list: the extended partition is a container and not a drive, and
        // the logical partitions inside it are numbered from 5.
        for (int number : {1, 2, 3, 5, 6, 7}) expected << item(ext, number, "FAT16");
        QCOMPARE(p.itemTexts(), expected);

        // Index 1 is the second partition of the first image, the one labelled SECOND.
        p.markAndFocus(1);
        const PanelDetails details = DetailsShown(test::Widget<QLabel>(p.page, "panel"));
        QCOMPARE(details.values["Volume label"], QStringLiteral("SECOND"));
        QCOMPARE(details.values["Start sector"], QStringLiteral("10240"));
        Screenshot(&p.page, QStringLiteral("drive-page-image-partitions"));
        test::Widget<QPushButton>(p.page, "next")->click();
        QVERIFY(p.boxes.shown.empty());
        QCOMPARE(p.page.result(), int(QDialog::Accepted));
        // The name tells the partition while the guarded source below is the image alone: a save
        // into that file would overwrite the partition's own data.
        QCOMPARE(QString::fromStdString(p.ctx.partitionName), mbr + ", partition 2");
        QCOMPARE(p.ctx.volume.kind, VolumeKind::Ntfs);
        // A save is checked against the image the partition lies in.
        QCOMPARE(QString::fromStdString(p.ctx.guardedSource()), mbr);

        // The same three images give ten drives on the page, 2 + 2 + 6, but three disks here, as
        // the disk list does not split them.
        DiskListDialog disks(p.ctx, p.frontend, NoDevices(), NoDevices(),
                             {mbr.toStdString(), gpt.toStdString(), ext.toStdString()});
        QCOMPARE(disks.disks().size(), size_t{3});
        QCOMPARE(QString::fromStdString(DiskTreeText(disks.disks()[0])),
                 "Disk # " + mbr + " [(10.00 MB) ]");
    }

    // "Deep scan" beside Next asks the scan window for the deep scan after
    // the scan; on the disk list it opens the disk whole for the deep scan
    // alone, with no search and no drive to pick.
    void deepScanChoices() {
        Page p({Fixture("sample"), Fixture("disk-lost")});
        QVERIFY(p.page.scanDepth() == ScanDepth::Normal);
        test::Widget<QCheckBox>(&p.page, "deepScan")->click();
        QVERIFY(p.page.scanDepth() == ScanDepth::Deep);
        // Unticks the page's box again, so that the depth found at the end can come from the disk
        // list's box alone.
        test::Widget<QCheckBox>(&p.page, "deepScan")->click();
        WhenModal<DiskListDialog>([](DiskListDialog* dialog) {
            // Disk 1 is the second image, disk-lost.
            dialog->tree()->mark(1);
            dialog->deepScanBox()->click();
            Screenshot(dialog, QStringLiteral("disk-list-deep-scan"));
            dialog->okButton()->click();
        });
        p.page.searchOrViewExisting();
        QCOMPARE(p.page.result(), int(QDialog::Accepted));
        // DeepOnly is a depth of its own, apart from Deep: no volume is opened, so its kind stays
        // None. The device and the root item have to be there all the same, since the page is
        // accepted and the next step works from the context.
        QVERIFY(p.page.scanDepth() == ScanDepth::DeepOnly);
        QVERIFY(p.ctx.deviceHandle != nullptr);
        QVERIFY(p.ctx.rootItem != nullptr);
        QCOMPARE(p.ctx.volume.kind, VolumeKind::None);
        QCOMPARE(QString::fromStdString(p.ctx.sourcePath), Fixture("disk-lost"));
        QVERIFY(p.boxes.shown.empty());
    }

    void openImageAddsAnImageToTheList() {
        Page p({Fixture("sample")});
        const QString added = Fixture("fat16-16m");
        // Registered before the button is clicked, because the click returns after the file dialog
        // has closed.
        WhenModal<QFileDialog>([&added](QFileDialog* dialog) {
            Screenshot(dialog, QStringLiteral("open-image"));
            dialog->selectFile(added);
            // accept() is protected in QFileDialog, but as a slot it can be called by its name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        test::Widget<QPushButton>(p.page, "openImage")->click();
        // The new image goes after those already listed, so the earlier drives keep their indexes.
        QCOMPARE(p.page.images(), (QStringList{Fixture("sample"), added}));
        QCOMPARE(p.itemTexts().size(), 2);
        QCOMPARE(p.itemTexts()[1], "Local Disk (" + added + ")  FAT16");
        // The same image twice is listed once.
        p.page.addImages({added});
        QCOMPARE(p.itemTexts().size(), 2);
    }

    // Moving onto a drive with the keys marks it, as a click does; while My
    // Computer is the current item, Next is off.
    void theKeysMarkAndTheRootTurnsNextOff() {
        Page p({Fixture("sample"), Fixture("fat16-16m")});
        p.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        DriveTree* tree = test::Widget<DriveTree>(p.page, "tree");
        QPushButton* next = test::Widget<QPushButton>(p.page, "next");
        tree->setFocus();
        tree->setCurrentItem(tree->root());
        QVERIFY(!next->isEnabled());
        // Down from the root reaches the first drive, and moving there marks it without a click or
        // Space.
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->currentItem(), tree->item(0));
        QCOMPARE(tree->markedIndex(), 0);
        QVERIFY(next->isEnabled());
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->markedIndex(), 1);
        QTest::keyClick(tree, Qt::Key_Home);
        QCOMPARE(tree->currentItem(), tree->root());
        // Home moves to the root and leaves the mark on drive 1. Next is off all the same, so it
        // follows the current item as well as the mark.
        QCOMPARE(tree->markedIndex(), 1);
        QVERIFY(!next->isEnabled());
        // End reaches the last drive, which is still marked, and that turns Next on again.
        QTest::keyClick(tree, Qt::Key_End);
        QCOMPARE(tree->markedIndex(), 1);
        QVERIFY(next->isEnabled());
    }

    void markingMovesTheStateImage() {
        Page p({Fixture("sample"), Fixture("fat16-16m")});
        p.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        DriveTree* tree = test::Widget<DriveTree>(p.page, "tree");
        // A click on the state image marks the drive, and one on its name too.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateImageRect(1).center());
        QCOMPARE(tree->markedIndex(), 1);
        QVERIFY(test::Widget<QPushButton>(p.page, "next")->isEnabled());
        // The point lies near the right end of the row, far from the state image, so this tests
        // the click on the rest of the row.
        const QRect row = tree->visualItemRect(tree->item(0));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(row.right() - 5, row.center().y()));
        QCOMPARE(tree->markedIndex(), 0);
        // The root is never marked.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(tree->root()).center());
        QCOMPARE(tree->markedIndex(), 0);
        // Space on another drive moves the mark; on the root it does nothing.
        tree->setCurrentItem(tree->item(1));
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(tree->markedIndex(), 1);
        tree->setCurrentItem(tree->root());
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(tree->markedIndex(), 1);
        // With the focus on the root, Next does nothing.
        test::Widget<QPushButton>(p.page, "next")->click();
        // Rejected is also the result a dialog starts with, so this shows that Next did not accept
        // the page; the empty `boxes` shows that it did not complain either.
        QCOMPARE(p.page.result(), int(QDialog::Rejected));
        QVERIFY(p.boxes.shown.empty());
    }

    // `opens` tells whether Next has to open the image. The rows that do not open are a file
    // system the program does not read, a file of zeros and a short text file.
    void nextOnAMountedImage_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::newRow("FAT32 image") << Fixture("sample") << true;
        QTest::newRow("NTFS image") << Fixture("ntfs-512") << true;
        QTest::newRow("FAT32 image of 4 KiB sectors") << Fixture("fat32-s4096") << true;
        QTest::newRow("FAT12 image") << Fixture("fat12") << true;
        QTest::newRow("exFAT image of 4 KiB sectors") << Fixture("exfat-4kn") << true;
        QTest::newRow("ext4 image") << Fixture("ext4") << false;
        QTest::newRow("no volume") << ScratchFile("zeros.img", QByteArray(1 << 20, '\0')) << false;
        QTest::newRow("text file") << ScratchFile("notes.txt", QByteArray("not a disk\n")) << false;
    }
    void nextOnAMountedImage() {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        Page p({path});
        // Just images that are not meant to open may end here; one that should open but is not
        // listed goes on and fails below.
        if (!opens && p.page.records().empty()) {
            // Not even listed: nothing can be opened.
            QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kNoDrivesText)});
            return;
        }
        p.markAndFocus(0);
        test::Widget<QPushButton>(p.page, "next")->click();
        if (opens) {
            QVERIFY(p.boxes.shown.empty());
            QCOMPARE(p.page.result(), int(QDialog::Accepted));
            QCOMPARE(p.page.driveSource(), DriveSource::Mounted);
            QCOMPARE(QString::fromStdString(p.ctx.partitionName), path);
            QCOMPARE(QString::fromStdString(p.ctx.fileSystemText),
                     QString::fromStdString(p.page.records()[0].fileSystem));
            // The device stays open after the page is accepted, for the steps that follow.
            QVERIFY(p.ctx.deviceHandle != nullptr);
            return;
        }
        // A file system this program does not read is named, as libblkid
        // names it; only what holds none is sent to the search.
        const std::string probed = p.page.records()[0].fileSystem;
        // For a file system named ext4 the text reads: path, "holds a file system of type ext4",
        // then the kinds the program reads. An empty type gives the general text instead.
        const QString expected = probed.empty() ? QLatin1String(kOpenFailedText)
                                                : path + " holds a file system of type " +
                                                      QString::fromStdString(probed) +
                                                      ", which this program does not read (it "
                                                      "reads FAT12, FAT16, FAT32, exFAT and NTFS).";
        QCOMPARE(p.boxes.texts(), QStringList{expected});
        QCOMPARE(p.boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(p.page.result(), int(QDialog::Rejected));
        QVERIFY(!test::Widget<QPushButton>(p.page, "next")->isEnabled());
        QCOMPARE(test::Widget<DriveTree>(p.page, "tree")->markedIndex(), -1);  // list rebuilt
    }

    void searchListsTheLostDrives() {
        const QString disk = Fixture("disk-lost");
        Page p({disk});
        SearchDisk(p, 0);
        QVERIFY(p.boxes.shown.empty());
        QVERIFY(p.page.showingLostDrives());
        // Lost drives have no path, so they are numbered from 0 in the order shown. Drives 1 and 2
        // read alike but for that number, which is why the start sector matters below.
        QCOMPARE(p.itemTexts(), (QStringList{"Local Disk (Lost logical drive 0)  FAT16",
                                             "Local Disk (Lost logical drive 1)  FAT32",
                                             "Local Disk (Lost logical drive 2)  FAT32",
                                             "Local Disk (Lost logical drive 3)  NTFS",
                                             "Local Disk (Lost logical drive 4)  NTFS"}));
        QCOMPARE(test::Widget<QPushButton>(p.page, "search")->text(),
                 QStringLiteral("&View existing partitions"));
        QCOMPARE(test::Widget<QLabel>(p.page, "panel")->text(), PanelText(kFoundDrivesText));
        p.markAndFocus(1);
        // Drive 1 is the first of the two FAT32 drives.
        QCOMPARE(DetailsShown(test::Widget<QLabel>(p.page, "panel")).values["Size"],
                 QStringLiteral("33.00 MB"));
        // Found drives alike in all else differ in where they start.
        QCOMPARE(DetailsShown(test::Widget<QLabel>(p.page, "panel")).values["Start sector"],
                 QStringLiteral("20480"));
        Screenshot(&p.page, QStringLiteral("drive-page-lost-drives"));

        test::Widget<QPushButton>(p.page, "next")->click();
        QCOMPARE(p.page.result(), int(QDialog::Accepted));
        // Found, not Mounted: the source tells later steps that the drive came from the search.
        QCOMPARE(p.page.driveSource(), DriveSource::Found);
        QCOMPARE(p.ctx.partitionName, std::string("Lost logical drive 1"));
        QCOMPARE(p.ctx.fileSystemText, std::string("FAT32"));
        // The same sector the panel showed, so the drive opened is the one that was marked.
        QCOMPARE(p.ctx.volume.partitionStartLba, uint64_t{20480});
    }

    void backToTheExistingDrives() {
        Page p({Fixture("disk-lost")});
        SearchDisk(p, 0);
        // While lost drives are shown this call goes back to the existing ones. It opens no
        // dialog, so no handler is prepared for it.
        p.page.searchOrViewExisting();
        QVERIFY(!p.page.showingLostDrives());
        QVERIFY(p.ctx.foundDrives.empty());
        QCOMPARE(test::Widget<QPushButton>(p.page, "search")->text(),
                 QStringLiteral("&Search lost partitions"));
        // The panel first shows the waiting text, and the list is loaded later by the event loop.
        // That is why the next line waits, and why the items are read after it.
        QCOMPARE(test::Widget<QLabel>(p.page, "panel")->text(), QStringLiteral("Information"));
        QTRY_COMPARE(test::Widget<QLabel>(p.page, "panel")->text(), PanelText(kWelcomeText));
        QCOMPARE(p.itemTexts().size(), 1);
        QVERIFY(p.itemTexts()[0].startsWith("Local Disk (" + Fixture("disk-lost")));
    }

    // A search without a result ends in one box and leaves the page on the existing drives: the
    // button keeps its search text and the panel its welcome text.
    void aSearchThatFindsNothing() {
        Page p({ScratchFile("blank-disk.img", QByteArray(1 << 20, '\0'))});
        SearchDisk(p, 0);
        QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kNoDrivesText)});
        QVERIFY(!p.page.showingLostDrives());
        QCOMPARE(test::Widget<QPushButton>(p.page, "search")->text(),
                 QStringLiteral("&Search lost partitions"));
        QCOMPARE(test::Widget<QLabel>(p.page, "panel")->text(), PanelText(kWelcomeText));
    }

    void cancellingTheDiskListChangesNothing() {
        Page p({Fixture("disk-lost")});
        const QStringList before = p.itemTexts();
        WhenModal<DiskListDialog>([](DiskListDialog* dialog) {
            // OK stays off until a disk is marked, which is the state the dialog opens in.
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
        // The damage does not hide the drive: the search still lists five, and the fault comes to
        // light when Next opens it.
        QCOMPARE(p.page.records().size(), size_t{5});
        p.markAndFocus(3);
        test::Widget<QPushButton>(p.page, "next")->click();
        // A found drive has its own text for this case, unlike the mounted image that cannot be
        // opened.
        QCOMPARE(p.boxes.texts(), QStringList{QLatin1String(kCorruptFoundDriveText)});
        QCOMPARE(p.boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(p.page.result(), int(QDialog::Rejected));
        QVERIFY(!test::Widget<QPushButton>(p.page, "next")->isEnabled());
        // The mark is gone and Next is off, so the user has to choose again before another try.
        QCOMPARE(test::Widget<DriveTree>(p.page, "tree")->markedIndex(), -1);
    }

    void theSearchDialogCannotBeClosedWhileItRuns() {
        RecoveryContext ctx;
        QtFrontend frontend;
        ctx.frontend = &frontend;
        std::vector<PhysicalDiskRecord> disks =
            ListPhysicalDisks(NoDevices(), NoDevices(), {Fixture("disk-lost").toStdString()});
        // The disk has to be open in the context before the search window is made, because the
        // search takes what it reads from there.
        QVERIFY(OpenDiskForSearch(ctx, disks.at(0)));
        OperationWindow dialog(ctx, frontend, LostDriveSearch(ctx, 12));
        QLabel* percent = dialog.findChild<QLabel*>(QStringLiteral("percent"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Lost partitions search"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("stop"))->text(),
                 QStringLiteral("&Stop"));
        QCOMPARE(percent->text(), QStringLiteral("0%"));
        Screenshot(&dialog, QStringLiteral("search-dialog"));
        dialog.reject();  // Esc does nothing before the search has ended
        // The window closes itself with Accepted when the search is done; no button is pressed
        // here.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));  // ends with its search only
        QVERIFY(!dialog.working());
        // The flag is back at 0 after the end, also after a stop, as the next test checks.
        QCOMPARE(ctx.keepRunning.load(), 0u);
        QCOMPARE(percent->text(), QStringLiteral("100%"));
        QCOMPARE(ctx.foundDrives.size(), size_t{5});
        // No Page owns this context, so the tree has to be freed by hand.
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
        // A stopped search also ends with Accepted. The result does not tell the two endings
        // apart; ctx.searchStopped does.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.stopped);
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("percent"))->text() !=
                QStringLiteral("100%"));
        // The first lost drive starts at sector 2048, well past the first percent.
        QVERIFY(ctx.foundDrives.size() < 5);
        QVERIFY(ctx.searchStopped);
        QCOMPARE(ctx.keepRunning.load(), 0u);
        FreeItemTree(ctx);
    }

    // Each way an image named at start cannot be listed is told, with its
    // reason, in one box once the page shows; the images that can be are listed.
    void imagesThatCannotBeListedAreTold_data() {
        // Each row pairs a path with the reason told for it. The files are made here, before the
        // test itself runs, and the missing one is just a name.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << ScratchFolder().filePath(QStringLiteral("gone.img"))
                                 << "there is no such file";
        QTest::newRow("empty") << ScratchFile(QStringLiteral("empty.img"), {})
                               << "the file is empty";
        QTest::newRow("folder") << ScratchFolder().path() << "it is a folder, not an image file";
        QTest::newRow("unreadable") << UnreadableImage() << "it cannot be read: Permission denied";
        QTest::newRow("not a file") << QStringLiteral("/dev/null") << "it is not a regular file";
    }
    void imagesThatCannotBeListedAreTold() {
        QFETCH(QString, image);
        QFETCH(QString, reason);
        const QString good = Fixture("sample");
        RecoveryContext ctx;
        QtFrontend frontend;
        ctx.frontend = &frontend;
        Boxes boxes(frontend);
        std::unique_ptr<DrivePage> page;
        // Named images are examined in the page's constructor, so that is the part that runs
        // without root's rights. The pointer lets the page outlive the lambda.
        AsAnUnreadingUser([&] {
            page = std::make_unique<DrivePage>(ctx, frontend, QStringList{image, good},
                                               DeviceFolders{NoDevices(), NoDevices()});
        });
        QVERIFY(boxes.shown.empty());  // not before the page shows
        page->loadDrives();
        // The text is followed by an empty line and then the path with its reason. The good image
        // named beside it is not mentioned.
        QCOMPARE(boxes.texts(),
                 QStringList{QLatin1String(kImagesNotListedText) + "\n\n" + image + ": " + reason});
        QCOMPARE(boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(page->images(), QStringList{good});
        QCOMPARE(page->records().size(), size_t{1});
        page->loadDrives();  // told once
        QCOMPARE(boxes.shown.size(), size_t{1});

        // Added later, through Open image, it is told at once, and only it.
        boxes.shown.clear();
        // The image is passed twice and still told once.
        AsAnUnreadingUser([&] { page->addImages({image, image}); });
        QCOMPARE(boxes.texts(),
                 QStringList{QLatin1String(kImagesNotListedText) + "\n\n" + image + ": " + reason});
        QCOMPARE(page->records().size(), size_t{1});
    }

    // Named twice, through another path or a link, an image is listed once.
    void oneImageNamedTwiceIsListedOnce() {
        const QString image = Fixture("fat16-16m");
        const QString link = ScratchFolder().filePath(QStringLiteral("link-to-fat16.img"));
        // A link left from before would make QFile::link fail, since it does not overwrite.
        QFile::remove(link);
        QVERIFY(QFile::link(image, link));
        // Leaves the scratch folder through ".." and enters it again by its name, which gives a
        // different text for the same file.
        const QString roundabout = ScratchFolder().path() + QStringLiteral("/../") +
                                   QFileInfo(ScratchFolder().path()).fileName() +
                                   QStringLiteral("/fat16-16m.img");
        Page p({image, roundabout, link, image});
        QVERIFY(p.boxes.shown.empty());
        // Of the four names the first is kept, as it was given.
        QCOMPARE(p.page.images(), QStringList{image});
        QCOMPARE(p.itemTexts().size(), 1);
        p.page.addImages({link});
        QCOMPARE(p.itemTexts().size(), 1);
    }

    // Marking a drive leaves the panel's height and the list where they were;
    // the welcome text fits the panel even at the window's minimum size.
    void thePanelKeepsItsHeight() {
        Page p({Fixture("sample"), Fixture("ntfs-512")});
        p.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        // Read after the window is exposed, when the layout has set the real heights; the same
        // numbers are expected after each mark.
        const int panelHeight = test::Widget<QLabel>(p.page, "panel")->height();
        const int treeTop = TreeTop(p);
        p.markAndFocus(0);
        QApplication::processEvents();
        QCOMPARE(test::Widget<QLabel>(p.page, "panel")->height(), panelHeight);
        QCOMPARE(TreeTop(p), treeTop);
        p.markAndFocus(1);  // a longer name
        QApplication::processEvents();
        QCOMPARE(TreeTop(p), treeTop);

        // Qt does not make a window smaller than its minimum, so asking for 1 by 1 gives the
        // smallest size a user can reach.
        p.page.resize(1, 1);
        QApplication::processEvents();
        QCOMPARE(p.page.size(), p.page.minimumSizeHint().expandedTo(p.page.minimumSize()));
        QLabel* panel = test::Widget<QLabel>(p.page, "panel");
        // Both long texts are tried, because either can stand in the panel at that size.
        for (const QString& text : {PanelText(kWelcomeText), PanelText(kFoundDrivesText)}) {
            panel->setText(text);
            QVERIFY2(panel->heightForWidth(panel->width()) <= panel->height(), qPrintable(text));
        }
        // A button narrower than its minimum hint would cut its text.
        for (QPushButton* button : p.page.findChildren<QPushButton*>())
            QVERIFY2(button->width() >= button->minimumSizeHint().width(),
                     qPrintable(button->text()));
        panel->setText(PanelText(kWelcomeText));
        Screenshot(&p.page, QStringLiteral("drive-page-smallest"));
        ForgetSettings();
    }

    void aRebuiltListStartsAtTheTop() {
        QStringList images;
        // Forty rows are more than the tree can show at once. The files hold no file system, yet
        // they are listed.
        for (int i = 0; i < 40; ++i)
            images << ScratchFile(QStringLiteral("many-%1.img").arg(i), QByteArray(512, 'm'));
        Page p(images);
        p.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        QScrollBar* bar = test::Widget<DriveTree>(p.page, "tree")->verticalScrollBar();
        // Without something to scroll, the value would be 0 in any case and the checks below would
        // prove nothing.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        test::Widget<QPushButton>(p.page, "refresh")->click();
        QCOMPARE(bar->value(), 0);
        // Scrolled down again, so that adding an image is tested apart from Refresh.
        bar->setValue(bar->maximum());
        p.page.addImages({Fixture("sample")});
        QCOMPARE(bar->value(), 0);
    }

    // Images opened before are offered again by a later page, except the
    // ones listed already; one gone since is told when chosen.
    void recentImagesAreOfferedAgain() {
        // Recent images are kept in the settings, so those of other tests have to go before the
        // exact list can be compared.
        ForgetSettings();
        const QString kept = Fixture("sample");
        const QString goneLater =
            ScratchFile(QStringLiteral("gone-later.img"), QByteArray(1024, 'g'));
        { Page first({kept, goneLater}); }
        QCOMPARE(RecentImages(), (QStringList{kept, goneLater}));
        QVERIFY(QFile::remove(goneLater));

        Page later({});
        QToolButton* recent = test::Widget<QToolButton>(later.page, "recent");
        QVERIFY(recent->isEnabled());
        // The menu is filled when it is about to show. Emitting the signal by hand fills it
        // without opening a popup that would wait for input.
        emit recent->menu()->aboutToShow();
        QStringList offered;
        for (QAction* action : recent->menu()->actions()) offered << action->text();
        // The deleted file is still offered: that it is gone comes out when it is chosen.
        QCOMPARE(offered, (QStringList{kept, goneLater}));
        // Drops the box that the empty page opened on loading, so that the last check sees just
        // its own.
        later.boxes.shown.clear();
        recent->menu()->actions()[0]->trigger();
        QCOMPARE(later.page.images(), QStringList{kept});
        QCOMPARE(later.itemTexts().size(), 1);
        emit recent->menu()->aboutToShow();
        QCOMPARE(recent->menu()->actions().size(), 1);  // the listed one is not offered
        // The first entry is now the deleted file, because the listed image has left the menu.
        recent->menu()->actions()[0]->trigger();
        QCOMPARE(later.boxes.texts(), QStringList{QLatin1String(kImagesNotListedText) + "\n\n" +
                                                  goneLater + ": there is no such file"});
        ForgetSettings();
    }

    void theWindowKeepsTheSizeItWasLeftAt() {
        ForgetSettings();
        {
            // The first page has to be gone before the second is made, hence the block: the size
            // passes through the settings, not from page to page.
            Page first({});
            first.page.show();
            first.page.resize(800, 640);
            first.page.hide();
        }
        Page second({});
        QCOMPARE(second.page.size(), QSize(800, 640));
        // Other tests expect the default size of 650 by 500, so the stored one must not stay
        // behind.
        ForgetSettings();
    }
};

QTEST_MAIN(DrivePageTest)
#include "drive_page_test.moc"
