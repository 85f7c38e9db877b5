#pragma once
// The progress window behind a long operation on a drive, a scan or a save:
// one worker, its status and progress, the elapsed time, Pause/Resume and
// Stop. It cannot be closed; it ends when its worker has finished and been
// joined, and the application object then opens the next window.

#include <atomic>
#include <cstdint>
#include <functional>

#include <QDialog>
#include <QTimer>

#include "engine/scan_driver.h"
#include "output/save_engine.h"
#include "shell/qt_frontend.h"
#include "shell/worker.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace rekovo {

struct RecoveryContext;
class ClipWidget;

// Whole seconds of the wall clock; tests pass their own.
using SecondsClock = std::function<int64_t()>;
int64_t WallClockSeconds();

extern const char* const kScanExplanation;
extern const char* const kSaveExplanation;

// Picks the constructor of a save.
struct SaveOperation {};

// What a scan window runs: the scan alone, the scan and then the deep scan,
// or the deep scan alone (a whole disk with no volume).
enum class ScanDepth { Normal, Deep, DeepOnly };

class ProcessingDialog : public QDialog, public ProgressView {
    Q_OBJECT
public:
    // A scan of the opened drive, from DriveSource::Mounted or DriveSource::Found.
    ProcessingDialog(RecoveryContext& ctx, QtFrontend& frontend, DriveSource driveSource,
                     SecondsClock clock = WallClockSeconds, QWidget* parent = nullptr);
    // A save of the ticked items into ctx.destinationFolder.
    ProcessingDialog(RecoveryContext& ctx, QtFrontend& frontend, SaveOperation,
                     SecondsClock clock = WallClockSeconds, QWidget* parent = nullptr);

    // ProgressView, on the GUI thread.
    void showPercent(uint32_t percent) override;
    void showStatus(const QString& text) override;
    void showSaveTarget(uint32_t mode) override;
    void showOperationEnding(OperationOutcome outcome) override;

    // Before the window shows; Normal unless set.
    void setScanDepth(ScanDepth depth) { depth_ = depth; }

    bool working() const { return worker_.running(); }
    // How the scan ended, once the dialog has.
    OperationOutcome outcome() const { return outcome_; }
    // The SaveResult of a save, once the dialog has ended.
    SaveResult saveResult() const { return saveResult_; }

    // For tests and the scripted run.
    QProgressBar* bar() const { return bar_; }
    QLabel* percentLabel() const { return percent_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    QLabel* statusLine() const { return status_; }
    QLabel* firstDetail() const { return detail1_; }
    QLabel* secondDetail() const { return detail2_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* stopButton() const { return stop_; }
    ClipWidget* clip() const { return clip_; }
    // Starts the worker now instead of when the window shows.
    void startWorker();
    void tick();

public slots:
    void pauseOrResume();
    void stop();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Texts;
    ProcessingDialog(RecoveryContext& ctx, QtFrontend& frontend, const Texts& texts,
                     SecondsClock clock, QWidget* parent);
    void scanWork();
    void saveWork();

    RecoveryContext& ctx_;
    QtFrontend& frontend_;
    QtFrontend::Attachment attachment_;
    DriveSource driveSource_ = DriveSource::Mounted;
    ScanDepth depth_ = ScanDepth::Normal;
    // A completed scan followed by the deep scan leaves pause and stop on.
    std::atomic<bool> deepScanFollows_{false};
    bool saving_ = false;
    SaveResult saveResult_ = SaveResult::Stopped;
    SecondsClock clock_;
    int64_t startSeconds_ = 0;
    uint32_t lastPercent_ = 0;
    bool started_ = false;
    OperationOutcome outcome_ = OperationOutcome::Stopped;
    QString stopQuestion_;
    Worker worker_;
    QTimer timer_;

    QLabel* status_;
    QProgressBar* bar_;
    QLabel* percent_;
    QLabel* elapsed_;
    QLabel* detail1_;
    QLabel* detail2_;
    ClipWidget* clip_;
    QPushButton* pause_;
    QPushButton* stop_;
};

}  // namespace rekovo
