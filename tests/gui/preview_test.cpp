// The preview windows offscreen: the character view at the end of the
// largest preview, pictures of two formats, a damaged picture, and previews
// opened from scanned images (the sample's photos are real pictures, the
// fat32 fixture's random bytes). Screenshots go to REKOVO_SCREENSHOTS.

#include "gui_support.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "../support/exercise.h"
#include "disk/block_device.h"
#include "engine/extract/preview_extract.h"
#include "engine/item_walk.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "frontend/frontend.h"
#include "results/hex_view.h"
#include "results/image_view.h"
#include "results/preview_dialog.h"
#include "shell/qt_frontend.h"

using namespace rekovo;

namespace {

// Without REKOVO_SCREENSHOTS set this returns before touching the disk, so the tests run the same
// with or without pictures. A failed save marks the running test as failed, but QVERIFY returns
// from this helper alone and the calling test goes on.
void SaveScreenshot(QWidget& widget, const QString& name) {
    QString folder = qEnvironmentVariable("REKOVO_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QCoreApplication::processEvents();  // scroll bars show or hide by a queued call
    QVERIFY(widget.grab().save(folder + "/" + name + ".png"));
}

// A picture with a red left half and a blue right half.
QImage TwoHalves() {
    // A new QImage holds uninitialised pixels. The two fills cover all 200 x 100 of them, with the
    // colours meeting at x = 100.
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::blue);
    return image;
}

// JPEG is lossy and scaling blends pixels, so each channel may differ by up to 39. Red and blue
// stay far apart: their red channels alone differ by 255. Alpha is not compared.
bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// The windows' front end, counting the boxes it was asked to show and
// answering each with OK.
class SilentFrontend : public QtFrontend {
public:
    // The runner takes the place of the real box, which would wait for a click that no one makes
    // here. It captures this, so the count belongs to this very object.
    SilentFrontend() {
        setMessageBoxRunner([this](QWidget*, const QString&, const QString&, Icon, Buttons) {
            ++boxes;
            return Answer::Ok;
        });
    }
    int boxes = 0;
};

// Matches the item's own name together with the name of its direct parent; folders further up are
// not compared. The callback returns true until there is a match. Without one the result is null,
// so callers check it before use.
const ItemNode* FindByName(const ItemNode* root, const std::u16string& folder,
                           const std::u16string& name) {
    const ItemNode* found = nullptr;
    ForEachItem(root, [&](const ItemNode* node, size_t) {
        if (node->name == name && node->parent && node->parent->name == folder) found = node;
        return found == nullptr;
    });
    return found;
}

// Notes whether a window was ever shown.
class ShowWatcher : public QObject {
public:
    // Once set, the flag stays set, so a window that was shown and hidden again before the check
    // is still noticed.
    bool shown = false;
    // Returning false lets the event go on to the watched window, which behaves as if no filter
    // were there.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) shown = true;
        return false;
    }
};

}  // namespace

// QTest runs each private slot as a test of its own, and a slot ending in _data supplies the rows
// for the slot it is named after. The tests share no members. Those on fixtures follow one order:
// unpack the image, open it, scan it, then preview items of the resulting tree.
class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void hexViewScrollsToTheLastLineOfTheLargestPreview() {
        // The content is as long as a preview may get, so line numbers and scroll positions are
        // tried at their greatest.
        std::vector<uint8_t> bytes(kPreviewLimit);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
        bytes[bytes.size() - 1] = 0;
        HexView view(std::move(bytes));
        view.setWindowTitle("big.bin");
        view.resize(view.width(), 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A line holds 32 bytes, so 983040 lines stand for 31457280 bytes. The braces give the
        // constant the type qint64, since QCOMPARE wants both sides of the same type.
        QCOMPARE(view.lineCount(), qint64{983040});
        // The scroll bar counts in pixels, not lines: one step is a line's height. A page step is
        // also one line rather than a viewport's height.
        QCOMPARE(view.verticalScrollBar()->singleStep(), view.lineHeight());
        QCOMPARE(view.verticalScrollBar()->pageStep(), view.lineHeight());

        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        // repaint() paints before it returns, whereas update() would only queue the painting and
        // paintedLines() could still describe the earlier position.
        view.viewport()->repaint();
        auto [first, last] = view.paintedLines();
        // Lines are numbered from 0, so the last of 983040 is 983039.
        QCOMPARE(last, qint64{983039});
        // Painting must stay limited to what is visible, however long the content. The 2 allows
        // for lines cut off at the top and bottom: a viewport 400 pixels high with lines of 16 may
        // paint 25 + 2 = 27.
        QVERIFY(last - first + 1 <= view.viewport()->height() / view.lineHeight() + 2);
        SaveScreenshot(view, "hex-view-last-line");

        // One step up shows one line earlier.
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        view.viewport()->repaint();
        QCOMPARE(view.paintedLines().first, first - 1);
    }

    // Forty bytes make one full line of 32 and a second of 8. The painted range names both ends,
    // so two lines are {0, 1}, and the empty room below them must not be counted.
    void hexViewOfFortyBytes() {
        std::vector<uint8_t> bytes(40);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
        HexView view(std::move(bytes));
        view.setWindowTitle("forty.txt");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        QCOMPARE(view.paintedLines(), (std::pair<qint64, qint64>{0, 1}));
        SaveScreenshot(view, "hex-view-forty-bytes");
    }

    // At its first size the view shows whole lines: the ink of the last
    // character ends inside the view, with a margin as on the left. Also
    // where "Courier New" is missing and a proportional font stands in.
    void hexViewShowsWholeLinesAtItsFirstSize_data() {
        QTest::addColumn<QString>("standIn");
        QTest::newRow("the font found") << QString();
        QTest::newRow("a proportional font") << QStringLiteral("DejaVu Sans");
    }
    void hexViewShowsWholeLinesAtItsFirstSize() {
        QFETCH(QString, standIn);
        const QString family = QStringLiteral("Courier New");
        if (!standIn.isEmpty()) {
            // QFontInfo tells which family was really found, not the one asked for. Where the real
            // font is installed, a substitution would not come into play and the row would test
            // nothing new.
            if (QFontInfo(QFont(family)).family() == family)
                QSKIP("Courier New itself is installed");
            QFont::insertSubstitution(family, standIn);
        }
        // Substitutions hold for the whole process, and a failing QVERIFY leaves the function
        // early. The guard removes them on either way out, so later tests get their usual fonts.
        auto restore = qScopeGuard([&] { QFont::removeSubstitutions(family); });
        // Wide letters (W, M, AE), and enough lines for the scroll bar to show.
        std::vector<uint8_t> bytes(32 * 90);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = "WM\xC6"[i / 32 % 3];
        HexView view(std::move(bytes));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Grabbing the viewport rather than the view leaves the scroll bar out, so the right
        // margin is measured to the edge of the text area.
        QImage shown = view.viewport()->grab().toImage();
        // The start values lie outside the image on opposite sides, so the first dark pixel
        // replaces both. Pixels of gray 160 or lighter, such as faint smoothing at a letter's
        // edge, do not count as ink.
        int left = shown.width(), right = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qGray(shown.pixel(x, y)) < 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // This has to come before the margin check. With no ink at all, left would be the width
        // and right -1, and the comparison below would hold for a blank view.
        QVERIFY(right >= 0);
        // The free columns right of the ink must be at least as many as those left of it. In a
        // width of 600 with left at 4, right at 595 leaves 4 and passes; 596 leaves 3 and fails.
        QVERIFY2(
            shown.width() - 1 - right >= left,
            qPrintable(
                QStringLiteral("ink from %1 to %2 of %3").arg(left).arg(right).arg(shown.width())));
        SaveScreenshot(
            view, standIn.isEmpty() ? "hex-view-first-size" : "hex-view-first-size-proportional");
    }

    void hexViewOfAnEmptyFileHasNoLines() {
        HexView view({});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        QCOMPARE(view.lineCount(), qint64{0});
        QVERIFY(view.paintedLines().second < view.paintedLines().first);
        QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    }

    void pictureFillsTheWindow_data() {
        // The value serves both as the file's suffix and as the format given to QImage's save.
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << QByteArray("jpg");
        QTest::newRow("png") << QByteArray("png");
    }
    void pictureFillsTheWindow() {
        QFETCH(QByteArray, format);
        QTemporaryDir folder;
        QString path = folder.filePath("picture." + QString::fromLatin1(format));
        QVERIFY(TwoHalves().save(path, format.constData()));
        ImageView view("picture." + QString::fromLatin1(format));
        // The window is square while the picture is twice as wide as high, so filling it means
        // stretching the picture out of its own proportions.
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.load(path));
        QImage shown = view.grab().toImage();
        // Stretched to 400 pixels, the colours meet at x = 200, so 50 and 350 lie well inside the
        // two halves.
        QVERIFY(Near(shown.pixelColor(50, 200), Qt::red));
        QVERIFY(Near(shown.pixelColor(350, 200), Qt::blue));
        // Kept in proportion, the picture would be 400 x 200 and, placed at the top or in the
        // middle, would not reach y = 390. Blue here shows that it is stretched to the full
        // height.
        QVERIFY(Near(shown.pixelColor(350, 390), Qt::blue));
        SaveScreenshot(view, "image-view-" + QString::fromLatin1(format));

        // A new size draws the picture over the new area.
        view.resize(600, 150);
        shown = view.grab().toImage();
        // grab() yields device pixels, so this equality expects a device pixel ratio of 1.
        QCOMPARE(shown.size(), QSize(600, 150));
        QVERIFY(Near(shown.pixelColor(10, 75), Qt::red));
        QVERIFY(Near(shown.pixelColor(590, 145), Qt::blue));
    }

    void damagedPictureShowsDrawingFailed() {
        QTemporaryDir folder;
        QString path = folder.filePath("broken.jpg");
        QByteArray good;
        QBuffer buffer(&good);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(TwoHalves().save(&buffer, "jpg"));
        // Keeps the first 4 bytes, and with them the JPEG start marker, and the length. The rest
        // is overwritten, so the file looks like a JPEG at its start but cannot be decoded.
        QByteArray damaged = good.left(4) + QByteArray(good.size() - 4, '\x5A');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        // Closing writes out what QFile still buffers; load() opens the same path separately and
        // must find the complete content.
        file.close();
        ImageView view("broken.jpg");
        // The waiting text is there from construction, before load() is called, so a window shown
        // early already says what it is doing.
        QCOMPARE(view.statusText(), QStringLiteral("Please Wait. Loading Image file..."));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.load(path));
        QCOMPARE(view.statusText(), QStringLiteral("Drawing Failed..."));
        QVERIFY(view.picture().isNull());
        SaveScreenshot(view, "image-view-damaged");
    }

    void stopAsksThenEndsTheReading() {
        RecoveryContext ctx;
        QtFrontend frontend;
        test::Boxes boxes{frontend};
        ctx.frontend = &frontend;
        // Set before the reading starts, because the reading below loops for as long as
        // ctx.running() holds.
        ctx.keepRunning = 1;
        // Starts with a value the test does not expect, so finding Stopped later proves that the
        // reading's result was handed back.
        PreviewOutcome outcome = PreviewOutcome::Failed;
        OperationWindow dialog(ctx, frontend,
                               PreviewReading(
                                   "big.bin",
                                   [&] {
                                       while (ctx.running()) QThread::msleep(5);
                                       return PreviewOutcome::Stopped;
                                   },
                                   outcome));
        bool shown = false;
        // Has to be set up before run(), which does not return until the reading has ended. The
        // timer fires inside run(), notes whether the window is visible by 600 ms, and then
        // presses Stop.
        QTimer::singleShot(600, &dialog, [&] {
            shown = dialog.isVisible();
            SaveScreenshot(dialog, "preview-progress");
            dialog.findChild<QPushButton*>(QStringLiteral("stop"))->click();
        });
        dialog.run();
        QCOMPARE(outcome, PreviewOutcome::Stopped);
        QVERIFY(shown);  // a slow reading shows its window
        // One press asks one question, and its answer lets the reading's loop end.
        QCOMPARE(boxes.shown.size(), size_t{1});
        QCOMPARE(boxes.shown[0].caption + ": " + boxes.shown[0].text,
                 QStringLiteral("Confirm: Do you want to stop the previewing process?"));
    }

    void quickReadingShowsNoWindow() {
        RecoveryContext ctx;
        QtFrontend frontend;
        PreviewOutcome outcome = PreviewOutcome::Failed;
        OperationWindow dialog(ctx, frontend,
                               PreviewReading(
                                   "small.txt",
                                   [&] {
                                       // A reading of 50 ms must finish before the window appears.
                                       // Together with the test above, which finds it visible at
                                       // 600 ms, this brackets the delay.
                                       QThread::msleep(50);
                                       return PreviewOutcome::Ready;
                                   },
                                   outcome));
        ShowWatcher watcher;
        // Installed before run(), so that a brief showing is caught too; asking isVisible()
        // afterwards would miss it.
        dialog.installEventFilter(&watcher);
        dialog.run();
        QCOMPARE(outcome, PreviewOutcome::Ready);
        QVERIFY(!watcher.shown);
    }

    // The sample a newcomer starts with: each of its pictures, deleted ones
    // too, opens as a picture.
    void everyPictureOfTheSampleShows() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SilentFrontend ui;
        RecoveryContext ctx;
        ctx.frontend = &ui;
        QTemporaryDir copies;
        QString imagePath = copies.filePath("sample.img");
        QProcess xz;
        // The output file must be set before the process starts; xz then writes the unpacked image
        // straight into the temporary folder.
        xz.setStandardOutputFile(imagePath);
        xz.start("xz", {"-dc", REKOVO_SOURCE_DIR "/tests/fixtures/sample.img.xz"});
        // Finishing in time says nothing about success, so the exit code is checked separately.
        QVERIFY(xz.waitForFinished(60000));
        QCOMPARE(xz.exitCode(), 0);
        QCOMPARE(OpenVolume(ctx, imagePath.toStdString()).status, OpenStatus::Opened);
        // Raised for the scan and lowered again after it.
        ctx.keepRunning = 1;
        QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
        ctx.keepRunning = 0;
        QStringList shown;
        ForEachItem(ctx.rootItem, [&](const ItemNode* node, size_t) {
            const QString name = QStringView(node->name).toString();
            if (node->isFolder() ||
                !QRegularExpression("\\.(jpg|png)$", QRegularExpression::CaseInsensitiveOption)
                     .match(name)
                     .hasMatch())
                return true;
            // The cast gives null if the preview is not a picture window, such as when it opens as
            // characters. A picture window whose file could not be decoded is sorted out by the
            // next line.
            auto* picture = qobject_cast<ImageView*>(ShowPreview(ctx, ui, *node, nullptr));
            if (picture && !picture->picture().isNull()) shown << name;
            // The preview was opened without a parent, so no other object deletes it; deleting a
            // null pointer does nothing.
            delete picture;
            return true;
        });
        // Sorting makes the comparison independent of the order of the walk. A picture listed
        // twice would still fail it.
        shown.sort();
        QCOMPARE(shown, (QStringList{"Beach at Sunset.jpg", "Birthday Cake.jpg", "Group Photo.jpg",
                                     "IMG_0412.JPG", "Sketch.png"}));
        QCOMPARE(ui.boxes, 0);
    }

    void previewsFromAScannedImage() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SilentFrontend ui;
        RecoveryContext ctx;
        ctx.frontend = &ui;
        QTemporaryDir copies;
        QString imagePath = copies.filePath("fat32.img");
        QProcess xz;
        xz.setStandardOutputFile(imagePath);
        xz.start("xz", {"-dc", REKOVO_SOURCE_DIR "/tests/fixtures/fat32.img.xz"});
        QVERIFY(xz.waitForFinished(60000));
        QCOMPARE(xz.exitCode(), 0);
        std::string image = imagePath.toStdString();
        ctx.partitionName = image;
        int error = 0;
        // Here the device is opened and the volume loaded in separate steps, where the sample's
        // test uses OpenVolume. Both must succeed before the scan can build the tree searched
        // below.
        ctx.deviceHandle = FileBlockDevice::open(image, &error);
        QVERIFY(ctx.deviceHandle);
        QVERIFY(test::LoadMounted(ctx));
        ctx.keepRunning = 1;
        QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
        ctx.keepRunning = 0;

        const ItemNode* photo = FindByName(ctx.rootItem, u"Photos", u"IMG_0002.JPG");
        QVERIFY(photo);
        QDialog results;  // the modal dialog the preview is opened from
        // open() shows the dialog as modal and returns at once; exec() would hold the test here
        // until it was closed.
        results.open();
        QWidget* window = ShowPreview(ctx, ui, *photo, &results);
        // A widget with a parent is normally drawn inside it. The preview must be a window of its
        // own even though the dialog is its parent.
        QVERIFY(window && window->isWindow());
        QCOMPARE(window->parentWidget(), &results);
        auto* picture = qobject_cast<ImageView*>(window);
        QVERIFY(picture);
        // The fixture's photos hold random bytes: no picture format reads them.
        QCOMPARE(picture->statusText(), QStringLiteral("Drawing Failed..."));
        QCOMPARE(picture->windowTitle(), QStringLiteral("IMG_0002.JPG"));
        // While the window is still open, the runtime folder must be empty: the preview leaves no
        // copy of the photo's bytes there.
        QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        SaveScreenshot(*picture, "preview-picture-from-image");
        picture->close();

        const ItemNode* text = FindByName(ctx.rootItem, u"Documents", u"README.TXT");
        QVERIFY(text);
        window = ShowPreview(ctx, ui, *text, &results);
        auto* characters = qobject_cast<HexView*>(window);
        QVERIFY(characters);
        // (611 + 31) / 32 is 20 in whole numbers: 19 full lines hold 608 bytes and the last line
        // holds 3.
        QCOMPARE(characters->lineCount(), qint64{(611 + 31) / 32});
        SaveScreenshot(*characters, "preview-characters-from-image");
        characters->close();
        QCOMPARE(ui.boxes, 0);
    }

    // A named stream previews like a file: its own bytes, under its listed name.
    void previewOfANamedStream() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SilentFrontend ui;
        RecoveryContext ctx;
        ctx.frontend = &ui;
        QTemporaryDir copies;
        QString imagePath = copies.filePath("ntfs-streams.img");
        QProcess xz;
        xz.setStandardOutputFile(imagePath);
        xz.start("xz", {"-dc", REKOVO_SOURCE_DIR "/tests/fixtures/ntfs-streams.img.xz"});
        QVERIFY(xz.waitForFinished(60000));
        QCOMPARE(xz.exitCode(), 0);
        QCOMPARE(OpenVolume(ctx, imagePath.toStdString()).status, OpenStatus::Opened);
        ctx.keepRunning = 1;
        QCOMPARE(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);

        // The record's MD5s of the two streams of Docs/Note.txt.
        const std::pair<std::u16string, QByteArray> streams[] = {
            {u"Note.txt:Zone.Identifier", "d8f8eb36d1d4448553e414e3ff9912eb"},
            {u"Note.txt:Big", "78512ecef661b24f640417202b819b6a"}};
        for (const auto& [name, md5] : streams) {
            const ItemNode* stream = FindByName(ctx.rootItem, u"Docs", name);
            QVERIFY(stream && stream->isStream());
            // PrepareHexPreview is called directly here, with keepRunning at 1; ShowPreview below
            // is called with it at 0.
            ctx.keepRunning = 1;
            const HexPreview preview = PrepareHexPreview(ctx, *stream);
            QCOMPARE(preview.outcome, PreviewOutcome::Ready);
            QByteArray bytes(reinterpret_cast<const char*>(preview.bytes.data()),
                             static_cast<qsizetype>(preview.bytes.size()));
            // The digest covers the whole stream, so a byte missing, added or taken from the
            // file's main content would show. toHex() writes lower case, as the expected values
            // must be too.
            QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(), md5);
            ctx.keepRunning = 0;
        }
        const ItemNode* mark = FindByName(ctx.rootItem, u"Docs", u"Note.txt:Zone.Identifier");
        QWidget* window = ShowPreview(ctx, ui, *mark, nullptr);
        auto* characters = qobject_cast<HexView*>(window);
        QVERIFY(characters);
        QCOMPARE(characters->windowTitle(), QStringLiteral("Note.txt:Zone.Identifier"));
        // (90 + 31) / 32 is 3: two full lines and one of 26 bytes.
        QCOMPARE(characters->lineCount(), qint64{(90 + 31) / 32});
        SaveScreenshot(*characters, "preview-of-a-stream");
        delete characters;
        QCOMPARE(ui.boxes, 0);
    }
};

// Creates the application object that widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
