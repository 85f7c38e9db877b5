// The operation window over a real scan: progress, clock, pause, resume and
// stop through the gate, the completion texts. Its widgets are found by name.

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "controls/clip_widget.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "gui_support.h"
#include "results/preview_dialog.h"
#include "shell/lost_drive_search.h"
#include "shell/operation_window.h"
#include "shell/progress_text.h"
#include "shell/save_flow.h"
#include "shell/scan_operation.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

// The time the dialog reads, moved by the test.
struct FakeClock {
    // The tests use only the distance the clock moves from here, so the starting value matters
    // just in that setting it back 5 seconds keeps it positive.
    int64_t now = 1'700'000'000;
    SecondsClock clock() {
        // The returned function holds a pointer to this object, so a FakeClock has to outlive the
        // window that reads it and must stay where it is.
        return [this] { return now; };
    }
};

// An opened volume ready for its scan.
struct Scan {
    // The context keeps a plain pointer to the frontend beside it, so a Scan must not be copied or
    // moved. The boxes are built from the frontend and so come after it.
    RecoveryContext ctx;
    QtFrontend frontend;
    Boxes boxes{frontend};

    explicit Scan(const QString& image) {
        ctx.frontend = &frontend;
        // The test macros report a failure by returning from the current function, which would
        // leave a half-made Scan in use; qFatal ends the program instead.
        if (OpenVolume(ctx, Fixture(image).toStdString()).status != OpenStatus::Opened)
            qFatal("cannot open %s", qPrintable(image));
        // These three texts are set by hand, and aCompletedScan expects to read them back in the
        // window's second detail.
        ctx.partitionName = Fixture(image).toStdString();
        ctx.fileSystemText = "NTFS";
        ctx.sizeText = "16.00 MB";
    }
    // The destructor's body runs before the members go, so the tree is freed while its context
    // still exists.
    ~Scan() { FreeItemTree(ctx); }
};

// Acts once on the first percentage the scan reports, while the worker waits
// for that call to return.
class ActingDialog : public OperationWindow {
public:
    ActingDialog(Scan& scan, std::function<void(ActingDialog&)> onFirstPercent)
        : OperationWindow(scan.ctx, scan.frontend, ScanOperation(scan.ctx, DriveSource::Mounted)),
          act_(std::move(onFirstPercent)) {}
    void showPercent(uint32_t percent) override {
        // Counted before the action runs, so the action sees 1 on the first percentage.
        // pauseHoldsTheWorkerAtTheGate compares this count before and after its wait.
        ++percents;
        OperationWindow::showPercent(percent);
        // The action is taken out of act_ before it is called: a click in it may run an event loop
        // and bring another percentage here, which must not start it again. The callable lives in
        // the temporary until the call returns.
        if (act_) std::exchange(act_, nullptr)(*this);
    }
    int percents = 0;

private:
    std::function<void(ActingDialog&)> act_;
};

using Calls = QList<QPair<quint32, quint32>>;

// The window's widget of that object name and type.
template <class T = QLabel>
T* Part(const QWidget& window, const char* name) {
    // The search goes through children at every depth and needs both name and type to match. A
    // missing widget ends the program, so callers may use the result without a null check.
    T* widget = window.findChild<T*>(QLatin1String(name));
    if (!widget) qFatal("no widget %s", name);
    return widget;
}

QByteArray Md5(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // A failed read ends the program, so two unreadable files can never pass as equal by their
    // empty hashes.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        qFatal("cannot read %s", qPrintable(path));
    return hash.result();
}

// Stands in for the window and records just what the frontend lets through.
class CountingView : public ProgressView {
public:
    void showPercent(uint32_t percent) override { shown.push_back(percent); }
    std::vector<uint32_t> shown;
};

}  // namespace

// Qt Test runs a slot ending in _data before the slot of the same name and repeats that test for
// each row; QFETCH finds the columns by their names. Renaming a slot or column means changing both
// sides.
class OperationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void percentShown_data() {
        QTest::addColumn<Calls>("calls");
        QTest::addColumn<QString>("text");
        // A total of zero must give 0 % without a division, whatever the count done.
        QTest::newRow("total 0") << Calls{{0, 0}, {5, 0}} << "0%";
        QTest::newRow("half") << Calls{{1, 2}} << "50%";
        QTest::newRow("truncated") << Calls{{2, 3}} << "66%";
        QTest::newRow("over 100 %") << Calls{{3, 2}} << "100%";
        QTest::newRow("far over 100 %") << Calls{{4000000000u, 1}} << "100%";
        // 3,000,000,000 times 100 does not fit in 32 bits, so this row fails if the product is
        // formed in that width; the right result is 75.
        QTest::newRow("above 2^31") << Calls{{3000000000u, 4000000000u}} << "75%";
        QTest::newRow("done above 2^31") << Calls{{2147483649u, 4294967295u}} << "50%";
        QTest::newRow("repeated") << Calls{{1, 4}, {1, 4}, {2, 8}} << "25%";
        // The percentage may fall: 90 is followed by 10, and the last call decides what is shown.
        QTest::newRow("back down") << Calls{{9, 10}, {1, 10}} << "10%";
        QTest::newRow("complete") << Calls{{1, 1}} << "100%";
    }
    void percentShown() {
        QFETCH(Calls, calls);
        QFETCH(QString, text);
        RecoveryContext ctx;
        QtFrontend frontend;
        OperationWindow dialog(ctx, frontend, ScanOperation(ctx, DriveSource::Mounted));
        // The window is never run here. The calls come straight from the test's thread, and having
        // been built with this frontend is enough for the window to receive them.
        for (const auto& call : calls) frontend.progress(call.first, call.second);
        QCOMPARE(Part(dialog, "percent")->text(), text);
        // Cutting the last character turns "66%" into 66, so the bar has to agree with the text in
        // each row.
        QCOMPARE(Part<QProgressBar>(dialog, "bar")->value(), text.chopped(1).toInt());
    }

    void repeatedPercentagesAreDroppedBeforeTheCall() {
        QtFrontend frontend;
        CountingView view;
        // Declared after the frontend and the view, so it is destroyed before either of them.
        QtFrontend::Attachment attached(frontend, nullptr, &view);
        // Of these 1,001 calls, done 0 to 9 give 0 % and are not passed on; 10 gives the first 1
        // %, and 11 to 19 repeat it and are dropped.
        for (uint32_t done = 0; done <= 1000; ++done) frontend.progress(done, 1000);
        QCOMPARE(view.shown.size(), size_t{100});  // 1 % … 100 %, once each
        QCOMPARE(view.shown.back(), 100u);
    }

    void elapsedTime_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64{0} << "00:00:00";
        QTest::newRow("59 s") << qint64{59} << "00:00:59";
        QTest::newRow("1 h 1 min 1 s") << qint64{3661} << "01:01:01";
        QTest::newRow("last second of a day") << qint64{86399} << "23:59:59";
        QTest::newRow("24 h") << qint64{86400} << "00:00:00";
        // The hours wrap at a day: 90,000 seconds less 86,400 leaves 3,600, shown as one hour.
        QTest::newRow("25 h") << qint64{25 * 3600} << "01:00:00";
        // A negative time is held at zero and does not wrap round to 23:59:55.
        QTest::newRow("clock set back") << qint64{-5} << "00:00:00";
    }
    void elapsedTime() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ElapsedText(seconds), text);
        // The dialog's own clock, read on a tick while the scan's last box shows.
        Scan scan(QStringLiteral("sample"));
        FakeClock time;
        OperationWindow dialog(scan.ctx, scan.frontend,
                               ScanOperation(scan.ctx, DriveSource::Mounted), time.clock());
        QString shown;
        // The hook runs while a message box is open. It moves the clock and calls tick() itself,
        // so no real time has to pass. A second box would add the seconds twice.
        scan.boxes.during = [&](const QString&) {
            time.now += seconds;
            dialog.tick();
            shown = Part(dialog, "elapsed")->text();
        };
        dialog.exec();
        QCOMPARE(shown, text);
    }

    void aCompletedScan() {
        // Hash and time are taken before the volume is opened, so a write made by opening it would
        // show as well.
        const QByteArray before = Md5(Fixture("ntfs-512"));
        const QDateTime modified = QFileInfo(Fixture("ntfs-512")).lastModified();
        Scan scan(QStringLiteral("ntfs-512"));
        OperationWindow dialog(scan.ctx, scan.frontend,
                               ScanOperation(scan.ctx, DriveSource::Mounted));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantrel Rekovo"));
        QCOMPARE(dialog.size(), QSize(650, 500));
        QCOMPARE(Part(dialog, "status")->text(), QStringLiteral("Scanning is in progress"));
        QCOMPARE(Part(dialog, "firstDetail")->text(),
                 QStringLiteral("Reading file system attributes"));
        QCOMPARE(Part(dialog, "secondDetail")->text(),
                 "Selected Partition: " + Fixture("ntfs-512") +
                     "\n\nFile System: NTFS\n\nPartition Size: 16.00 MB");
        QCOMPARE(Part(dialog, "percent")->text(), QStringLiteral("0%"));
        QCOMPARE(Part<QPushButton>(dialog, "pause")->text(), QStringLiteral("&Pause"));
        QCOMPARE(Part<QPushButton>(dialog, "stop")->text(), QStringLiteral("&Stop"));
        // Sampled while the completion box is open and checked after exec(). It stays false if no
        // box appears, so the later check also proves that the hook ran.
        bool frozenAtTheBox = false;
        scan.boxes.during = [&](const QString&) {
            Screenshot(&dialog, QStringLiteral("processing-completed"));
            frozenAtTheBox = !Part<ClipWidget>(dialog, "clip")->playing() &&
                             Part(dialog, "percent")->text() == "100%" &&
                             Part(dialog, "status")->text() == "Process completed" &&
                             !Part<QPushButton>(dialog, "pause")->isEnabled() &&
                             !Part<QPushButton>(dialog, "stop")->isEnabled();
        };
        dialog.reject();  // Esc does nothing
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(!dialog.working());
        QCOMPARE(dialog.outcome(), OperationOutcome::Completed);
        QCOMPARE(scan.boxes.texts(), QStringList{"Scanning completed"});
        QCOMPARE(scan.boxes.shown[0].caption, QStringLiteral("Information"));
        QCOMPARE(scan.boxes.shown[0].icon, Icon::Information);
        QVERIFY(frozenAtTheBox);
        QCOMPARE(scan.ctx.keepRunning.load(), 0u);
        // The tree belongs to the context and outlives the operation; the Scan's destructor frees
        // it.
        QVERIFY(scan.ctx.rootItem && scan.ctx.rootItem->firstChild);
        // The scanned image is only read.
        QCOMPARE(Md5(Fixture("ntfs-512")), before);
        // Catches a rewrite with the same bytes, which the hash alone would miss.
        QCOMPARE(QFileInfo(Fixture("ntfs-512")).lastModified(), modified);
    }

    void pauseHoldsTheWorkerAtTheGate() {
        Scan scan(QStringLiteral("ntfs-4k"));
        // Both start at -1, so if the timer never fires the comparison after exec() fails: the
        // count when paused is at least 1.
        int percentsWhenPaused = -1;
        int percentsAfterWait = -1;
        ActingDialog dialog(scan, [&](ActingDialog& d) {
            // The worker is still waiting for showPercent to return, so the gate is closed before
            // it can go on to its next step.
            Part<QPushButton>(d, "pause")->click();
            percentsWhenPaused = d.percents;
            QCOMPARE(Part<QPushButton>(d, "pause")->text(), QStringLiteral("&Resume"));
            QVERIFY(!Part<QPushButton>(d, "stop")->isEnabled());
            QVERIFY(!Part<ClipWidget>(d, "clip")->playing());
            QVERIFY(scan.ctx.pauseGate.paused());
            // The check has to wait for a timer, since the worker reaches the gate only after this
            // callback returns. In those 300 ms a worker that ignored the gate could report
            // further percentages.
            QTimer::singleShot(300, &d, [&] {
                percentsAfterWait = d.percents;
                QVERIFY(d.working());
                Screenshot(&d, QStringLiteral("processing-paused"));
                Part<QPushButton>(d, "pause")->click();
                QCOMPARE(Part<QPushButton>(d, "pause")->text(), QStringLiteral("&Pause"));
                QVERIFY(Part<QPushButton>(d, "stop")->isEnabled());
                QVERIFY(Part<ClipWidget>(d, "clip")->playing());
            });
        });
        dialog.exec();
        QCOMPARE(percentsAfterWait, percentsWhenPaused);  // nothing moved while paused
        QVERIFY(dialog.percents > percentsWhenPaused);    // and it went on after Resume
        QCOMPARE(dialog.outcome(), OperationOutcome::Completed);
        QCOMPARE(scan.boxes.texts(), QStringList{"Scanning completed"});
    }

    void stopAsksFirst_data() {
        QTest::addColumn<int>("answer");
        // Both enums travel through the table as int and are cast back or compared as int in the
        // test.
        QTest::addColumn<int>("outcome");
        QTest::newRow("Yes stops") << int(Answer::Yes) << int(OperationOutcome::Stopped);
        QTest::newRow("No goes on") << int(Answer::No) << int(OperationOutcome::Completed);
    }
    void stopAsksFirst() {
        QFETCH(int, answer);
        QFETCH(int, outcome);
        Scan scan(QStringLiteral("ntfs-4k"));
        scan.boxes.answers = {static_cast<Answer>(answer)};
        bool pausedWhileAsking = false;
        scan.boxes.during = [&](const QString&) {
            pausedWhileAsking = scan.ctx.pauseGate.paused();
        };
        bool buttonsAfter = false;
        ActingDialog dialog(scan, [&](ActingDialog& d) {
            // click() returns only after the question has been answered, so the next statement
            // sees the buttons as the answer left them: enabled after No, disabled after Yes.
            Part<QPushButton>(d, "stop")->click();
            buttonsAfter = Part<QPushButton>(d, "stop")->isEnabled() &&
                           Part<QPushButton>(d, "pause")->isEnabled();
        });
        dialog.exec();
        QCOMPARE(scan.boxes.shown.at(0).text,
                 QStringLiteral("Do you want to stop the scanning process?"));
        QCOMPARE(scan.boxes.shown[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(scan.boxes.shown[0].icon, Icon::Question);
        QCOMPARE(scan.boxes.shown[0].buttons, Buttons::YesNo);
        QVERIFY(pausedWhileAsking);
        QCOMPARE(int(dialog.outcome()), outcome);
        QCOMPARE(buttonsAfter, answer == int(Answer::No));
        // Only a scan that ran to its end says so.
        QCOMPARE(scan.boxes.shown.size(), size_t{answer == int(Answer::No) ? 2u : 1u});
        QVERIFY(scan.ctx.rootItem != nullptr);  // what was found so far stays
    }

    // Every operation stops through the one Stop of its window: scan, save and
    // preview ask first with their own word, the search stops at once.
    void stopAsksWithTheOperationsWord_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("question");
        QTest::newRow("scan") << "scan"
                              << "Do you want to stop the scanning process?";
        QTest::newRow("save") << "save"
                              << "Do you want to stop the saving process?";
        QTest::newRow("preview") << "preview"
                                 << "Do you want to stop the previewing process?";
        QTest::newRow("search") << "search"
                                << "";
    }
    void stopAsksWithTheOperationsWord() {
        QFETCH(QString, operation);
        QFETCH(QString, question);
        RecoveryContext ctx;
        QtFrontend frontend;
        Boxes boxes{frontend};
        ctx.frontend = &frontend;
        PreviewOutcome previewOutcome = PreviewOutcome::Failed;
        OperationDescription description =
            operation == "scan"     ? ScanOperation(ctx, DriveSource::Mounted)
            : operation == "save"   ? SaveOperation(ctx, SaveOptions{})
            : operation == "search" ? LostDriveSearch(ctx, 12)
                                    : PreviewReading("big.bin", {}, previewOutcome);
        // Work that runs until it is stopped, in place of the real one.
        description.work = [&ctx] {
            // No volume is opened: the loop ends only when ctx.running() turns false, so each row
            // tests the window's Stop and not the speed of a real operation.
            return RunOperation(ctx, [&ctx] {
                while (ctx.running()) QThread::msleep(2);
            });
        };
        description.finished = nullptr;  // the save's opens its folder
        OperationWindow window(ctx, frontend, std::move(description));
        QTimer press;
        press.setInterval(5);
        connect(&press, &QTimer::timeout, &window, [&] {
            // keepRunning is zero until the work has begun, so the timer tries again every 5 ms
            // until there is something to stop.
            if (ctx.keepRunning.load() == 0) return;  // not running yet
            // Stopped before the click, because the question's event loop would let the timer fire
            // again and press Stop a second time.
            press.stop();
            Part<QPushButton>(window, "stop")->click();
        });
        press.start();
        QCOMPARE(window.run(), OperationOutcome::Stopped);
        // An empty question stands for no box at all, as in the search row.
        QCOMPARE(boxes.texts(), question.isEmpty() ? QStringList{} : QStringList{question});
        QCOMPARE(ctx.keepRunning.load(), 0u);
        QVERIFY(!Part<QPushButton>(window, "stop")->isEnabled());
    }
};

QTEST_MAIN(OperationWindowTest)
#include "operation_window_test.moc"
