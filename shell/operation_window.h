#pragma once
// The modal window behind every long operation: a scan, a save, the search
// for lost drives, the reading of a preview. One layout and one behaviour;
// what differs per operation is its OperationDescription: the texts, how
// much of the window shows, and the work its one worker runs. It cannot be
// closed; it ends when its worker has finished and been joined, and its
// creator then opens the next window.

#include <cstdint>
#include <functional>
#include <memory>

#include <QDialog>
#include <QSize>
#include <QString>
#include <QTimer>

#include "frontend/frontend.h"
#include "shell/qt_frontend.h"
#include "shell/worker.h"

namespace rekovo {

struct RecoveryContext;
struct OperationWidgets;

// Whole seconds of the wall clock; tests pass their own.
using SecondsClock = std::function<int64_t()>;
int64_t WallClockSeconds();

// How much of the window an operation shows: the whole processing layout
// (banner, status, bar, clock, details beside the clip, explanation, Help,
// Pause and Stop), or a small progress window (a line, the bar and Stop).
enum class OperationLook { Processing, Small };

struct OperationDescription {
    OperationLook look = OperationLook::Processing;
    QString title = QStringLiteral("Vantrel Rekovo");
    QSize size{650, 500};
    // The status line; in a small window, the line above the bar.
    QString status;
    QString firstDetail;
    QString secondDetail;
    QString explanation;
    // The first detail line once the save engine starts writing into a folder.
    QString folderTargetDetail;
    // Shown in bold under the bar of a small window once the work has ended.
    QString endLine;
    // The %1 of "Do you want to stop the %1 process?"; none: Stop ends the
    // operation without asking.
    QString stopWord;
    // The work reports no progress: the bar only shows that it runs.
    bool busyBar = false;
    // The window shows only when the work takes longer than this; until
    // then the user's input waits. 0: it shows at once.
    int quietMilliseconds = 0;
    // On the worker thread; everything it shows goes through the Frontend.
    std::function<OperationOutcome()> work;
    // On the GUI thread once the worker has been joined, before the window ends.
    std::function<void(OperationOutcome)> finished;
};

class OperationWindow : public QDialog, public ProgressView {
    Q_OBJECT
public:
    OperationWindow(RecoveryContext& ctx, QtFrontend& frontend, OperationDescription description,
                    SecondsClock clock = WallClockSeconds, QWidget* parent = nullptr);
    ~OperationWindow() override;

    // Runs the operation to its end, showing the window unless it ends
    // within its quiet time; how it ended.
    OperationOutcome run();
    bool working() const { return worker_.running(); }
    // How the operation ended, once the window has.
    OperationOutcome outcome() const { return outcome_; }
    // The elapsed-time clock's tick; tests call it themselves.
    void tick();

    // ProgressView, on the GUI thread.
    void showPercent(uint32_t percent) override;
    void showStatus(const QString& text) override;
    void showSaveTarget(uint32_t mode) override;
    void showOperationEnding(OperationOutcome outcome) override;

public slots:
    void pauseOrResume();
    void stop();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startWorker();
    void workerFinished();
    void showPaused(bool paused);

    RecoveryContext& ctx_;
    QtFrontend& frontend_;
    QtFrontend::Attachment attachment_;
    OperationDescription description_;
    SecondsClock clock_;
    int64_t startSeconds_ = 0;
    uint32_t lastPercent_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool paused_ = false;
    OperationOutcome outcome_ = OperationOutcome::Stopped;
    Worker worker_;
    QTimer timer_;
    std::unique_ptr<OperationWidgets> widgets_;
};

}  // namespace rekovo
