// The Qt Frontend: calls from a worker run on the GUI thread while the worker
// waits, calls on the GUI thread run directly, and the boxes have the exact
// caption, icon and buttons.

#include <atomic>
#include <thread>

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "gui_support.h"
#include "shell/qt_frontend.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

// Keeps what the front end passes on, in order of arrival, so a test can check the number of calls
// as well as their values.
class RecordingView : public ProgressView {
public:
    // The thread is noted during the call itself, since it could not be told afterwards.
    void showPercent(uint32_t percent) override { percents.push_back({percent, OnGuiThread()}); }
    void showStatus(const QString& text) override { statuses << text; }
    void showOperationEnding(OperationOutcome outcome) override { endings.push_back(outcome); }
    static bool OnGuiThread() { return QThread::currentThread() == qApp->thread(); }

    std::vector<std::pair<uint32_t, bool>> percents;
    QStringList statuses;
    std::vector<OperationOutcome> endings;
};

// Runs `work` on a thread of its own and keeps the GUI thread's events going
// until it has finished.
template <class Work>
void OnWorker(Work work) {
    // Atomic because the worker writes it while the GUI thread reads it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    // qWaitFor keeps handling events, which lets the worker's calls run on this thread. Joining at
    // once would block both: the worker waiting for the GUI thread, and the GUI thread for the
    // worker.
    QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 10000));
    worker.join();
}

}  // namespace

class QtFrontendTest : public QObject {
    Q_OBJECT
private slots:
    void aWorkersBoxRunsOnTheGuiThreadWhileTheWorkerWaits() {
        QtFrontend frontend;
        QWidget owner;
        // Declared after the front end and the owner, so it is destroyed before either of them.
        QtFrontend::Attachment attached(frontend, &owner, nullptr);
        bool onGuiThread = false;
        QWidget* boxOwner = nullptr;
        frontend.setMessageBoxRunner(
            [&](QWidget* parent, const QString&, const QString&, Icon, Buttons) {
                onGuiThread = RecordingView::OnGuiThread();
                boxOwner = parent;
                return Answer::No;
            });
        // Starts as Ok while the runner answers No, so the result must have travelled from the GUI
        // thread back to the worker.
        Answer answer = Answer::Ok;
        OnWorker([&] {
            answer = frontend.message("Go on?", "Confirm", Icon::Question, Buttons::YesNo);
        });
        QCOMPARE(answer, Answer::No);
        QVERIFY(onGuiThread);
        // The box gets the attached owner as its parent, although the caller on the worker never
        // names a window.
        QCOMPARE(boxOwner, &owner);
    }

    void aCallOnTheGuiThreadRunsDirectly() {
        // No event loop runs here: a queued call would never return.
        QtFrontend frontend;
        Boxes boxes(frontend);
        QCOMPARE(frontend.message("Read error", "Error", Icon::Error, Buttons::Ok), Answer::Ok);
        QCOMPARE(boxes.texts(), QStringList{"Read error"});
    }

    void aBoxThatNamesAFileShowsItsHiddenMarks() {
        QtFrontend frontend;
        Boxes boxes(frontend);
        frontend.message(
            "photo\u202Egpj.exe file cannot be saved in Compressed form.\nDo you want?",
            "Information", Icon::Question, Buttons::Ok);
        QCOMPARE(boxes.texts(),
                 QStringList{
                     "photo\\u202egpj.exe file cannot be saved in Compressed form.\nDo you want?"});
    }

    void progressStatusAndEndingReachTheView() {
        QtFrontend frontend;
        RecordingView view;
        QtFrontend::Attachment attached(frontend, nullptr, &view);
        // 1 of 4 is 25 and 3 of 4 is 75, so three progress calls make two entries in the view.
        OnWorker([&] {
            frontend.progress(1, 4);
            frontend.progress(1, 4);  // the same percentage: no call
            frontend.progress(3, 4);
            frontend.status("Process completed");
            frontend.operationEnding(OperationOutcome::Stopped);
        });
        QCOMPARE(view.percents.size(), size_t{2});
        QCOMPARE(view.percents[0], std::make_pair(25u, true));
        QCOMPARE(view.percents[1], std::make_pair(75u, true));
        QCOMPARE(view.statuses, QStringList{"Process completed"});
        QCOMPARE(view.endings, std::vector<OperationOutcome>{OperationOutcome::Stopped});
    }

    void theWindowBeforeTakesOverAgain() {
        QtFrontend frontend;
        RecordingView outer;
        RecordingView inner;
        QtFrontend::Attachment first(frontend, nullptr, &outer);
        {
            // Takes over from the outer view until the block ends; its destructor then puts the
            // outer one back.
            QtFrontend::Attachment second(frontend, nullptr, &inner);
            frontend.progress(1, 2);
        }
        frontend.progress(1, 1);
        // 1 of 2 goes to the inner view and 1 of 1 to the outer. One entry in each shows that
        // neither view saw the other's progress.
        QCOMPARE(inner.percents.size(), size_t{1});
        QCOMPARE(outer.percents.size(), size_t{1});
        QCOMPARE(outer.percents[0].first, 100u);
    }

    void theBoxesHaveTheirCaptionIconAndButtons_data() {
        // The enums travel as int, a type QTest columns take without registration. The first four
        // columns describe the box; press is the button to click and answer is what the call must
        // then return.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("qtIcon");
        QTest::addColumn<int>("qtButtons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("error, OK")
            << int(Icon::Error) << int(Buttons::Ok) << int(QMessageBox::Critical)
            << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(Answer::Ok);
        QTest::newRow("information, OK")
            << int(Icon::Information) << int(Buttons::Ok) << int(QMessageBox::Information)
            << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(Answer::Ok);
        QTest::newRow("question, Yes")
            << int(Icon::Question) << int(Buttons::YesNo) << int(QMessageBox::Question)
            << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes) << int(Answer::Yes);
        QTest::newRow("question, No")
            << int(Icon::Question) << int(Buttons::YesNo) << int(QMessageBox::Question)
            << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No) << int(Answer::No);
        // Cancel must come back as an answer of its own, distinct from No.
        QTest::newRow("warning, Cancel")
            << int(Icon::Warning) << int(Buttons::OkCancel) << int(QMessageBox::Warning)
            << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel)
            << int(Answer::Cancel);
    }
    void theBoxesHaveTheirCaptionIconAndButtons() {
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, qtIcon);
        QFETCH(int, qtButtons);
        QFETCH(int, press);
        QFETCH(int, answer);
        QString caption;
        QString text;
        // -1 marks a box that never appeared; the checks at the end would then fail.
        int shownIcon = -1;
        int shownButtons = -1;
        // Has to be arranged first, as ShowMessageBox blocks until a button is pressed. The values
        // are copied out while the box is open, and the click then ends it.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            shownIcon = box->icon();
            shownButtons = int(box->standardButtons());
            box->button(static_cast<QMessageBox::StandardButton>(press))->click();
        });
        const Answer given = ShowMessageBox(
            nullptr, "Vantrel Rekovo already running.\nPlease close the running instance first.",
            "Error!", static_cast<Icon>(icon), static_cast<Buttons>(buttons));
        QCOMPARE(int(given), answer);
        QCOMPARE(caption, QStringLiteral("Error!"));
        QCOMPARE(text,
                 QStringLiteral(
                     "Vantrel Rekovo already running.\nPlease close the running instance first."));
        QCOMPARE(shownIcon, qtIcon);
        QCOMPARE(shownButtons, qtButtons);
    }
};

QTEST_MAIN(QtFrontendTest)
#include "qt_frontend_test.moc"
