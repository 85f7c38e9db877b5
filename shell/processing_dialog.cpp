/*
 * Shows a scan or a save in one modal dialog and runs it on a worker thread. Two public
 * constructors prepare the texts from the context and delegate to a private one that builds the
 * window; saving_ then decides which work runs. The first show starts the worker, whose reports
 * come back through the frontend to the show functions. Pause and Stop reach the worker through
 * the shared context. When the work has ended, a completion function on the GUI thread tidies the
 * context and closes the dialog.
 */
#include "shell/processing_dialog.h"

#include <chrono>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QUrl>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "output/save_request.h"
#include "search/size_text.h"
#include "res/artwork.h"
#include "controls/clip_widget.h"
#include "help/help.h"
#include "shell/progress_text.h"

namespace rekovo {

const char* const kScanExplanation =
    "Please wait, disk scanning may take several seconds to few hours. Estimated scan time depends "
    "upon type of scan selected and media (size, speed and physical condition of storage media). "
    "\n\nAt any instance you can press [STOP] button to stop the scan.";

const char* const kSaveExplanation =
    "Please wait, this process may take several seconds to few hours. Estimated time to save data "
    "depends upon data selected, speed and physical condition of destination disk drive.\n\nYou "
    "can press [Stop] button at any instance to stop this operation.";

namespace {

// Besides labelling the button, this text tells pauseOrResume() which state the operation is in.
const QString kPauseText = QStringLiteral("&Pause");
const QString kResumeText = QStringLiteral("&Resume");

QLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* BigButton(const QString& text, const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(ArtworkIcon(icon), text, parent);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(100, 35);
    // Keeps Enter from pressing Pause or Stop, since push buttons in a dialog are auto-default
    // unless told otherwise.
    button->setAutoDefault(false);
    return button;
}

// An etched line across the window.
QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

int64_t WallClockSeconds() {
    using namespace std::chrono;
    // Whole seconds only, as the cast cuts off the fraction: 59.9 becomes 59.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// What the window says about its operation.
struct ProcessingDialog::Texts {
    // Completes the stop question: "scanning" gives "Do you want to stop the scanning process?".
    QString stopWord;
    QString status;
    QString firstDetail;
    QString secondDetail;
    QString explanation;
};

// The texts are composed from the context before the window is built, so the partition name, file
// system and size must be in ctx by then; later changes to them do not show. Passing the three
// strings in one arg() call replaces all markers in a single pass, so a partition name that
// happens to contain "%2" stays as it is.
ProcessingDialog::ProcessingDialog(RecoveryContext& ctx, QtFrontend& frontend, DriveSource driveSource,
                                   SecondsClock clock, QWidget* parent)
    : ProcessingDialog(ctx, frontend,
                       Texts{QStringLiteral("scanning"), QStringLiteral("Scanning is in progress"),
                             QStringLiteral("Reading file system attributes"),
                             QStringLiteral("Selected Partition: %1\n\nFile System: %2\n\nPartition Size: %3")
                                 .arg(QString::fromStdString(ctx.partitionName),
                                      QString::fromStdString(ctx.fileSystemText),
                                      QString::fromStdString(ctx.sizeText)),
                             QString::fromUtf8(kScanExplanation)},
                       std::move(clock), parent) {
    // This body runs after the delegated constructor, and the worker reads the value only once the
    // dialog is shown.
    driveSource_ = driveSource;
    // Overrides the 0 that the shared constructor has just stored; a save leaves that 0 in place.
    ctx_.lastOperationScan = 1;
}

// The unnamed SaveOperation parameter only selects this constructor. The ticked totals and the
// destination must already be in the context: 3 files in 2 folders read "in 3 file(s) and 2
// folder(s)".
ProcessingDialog::ProcessingDialog(RecoveryContext& ctx, QtFrontend& frontend, SaveOperation,
                                   SecondsClock clock, QWidget* parent)
    : ProcessingDialog(ctx, frontend,
                       Texts{QStringLiteral("saving"),
                             ctx.compressOutput ? QStringLiteral("Compressing and saving data")
                                                : QStringLiteral("Saving is in progress"),
                             QStringLiteral("Saving recovered data to %1")
                                 .arg(QString::fromStdString(ctx.destinationFolder)),
                             QStringLiteral("Total %1 of data in %2 file(s) and %3 folder(s)")
                                 .arg(QString::fromStdString(FoundDriveSizeText(ctx.tickedBytes)))
                                 .arg(ctx.tickedFileCount)
                                 .arg(ctx.tickedFolderCount),
                             QString::fromUtf8(kSaveExplanation)},
                       std::move(clock), parent) {
    // Must be set before the first show, because it selects the work and what happens after it.
    saving_ = true;
    // From here on the context's size text is the total of the ticked data, the same figure as in
    // the second detail line.
    ctx_.sizeText = FoundDriveSizeText(ctx.tickedBytes);
}

ProcessingDialog::ProcessingDialog(RecoveryContext& ctx, QtFrontend& frontend, const Texts& texts,
                                   SecondsClock clock, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      frontend_(frontend),
      attachment_(frontend, this, this),
      clock_(std::move(clock)) {
    // Stored for both kinds of operation; the scan constructor replaces it afterwards.
    ctx_.lastOperationScan = 0;
    stopQuestion_ = QStringLiteral("Do you want to stop the %1 process?").arg(texts.stopWord);
    setWindowTitle(QStringLiteral("Vantrel Rekovo"));
    setWindowIcon(ArtworkIcon(QStringLiteral("rekovo.svg")));
    setWindowFlag(Qt::WindowCloseButtonHint, false);

    auto* banner = new QLabel(this);
    banner->setPixmap(ArtworkPixmap(QStringLiteral("banner.svg")));
    // Otherwise the pixmap's full width would be the least width of the label, and the dialog
    // could not be made narrower than the banner.
    banner->setMinimumWidth(1);
    auto* statusLabel = BoldLabel(QStringLiteral("Status"), this);
    status_ = BoldLabel(texts.status, this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    // The percent has its own label beside the bar.
    bar_->setTextVisible(false);
    percent_ = new QLabel(PercentText(0), this);
    // Reserves room for longer percent texts, so the bar keeps its length as the number grows.
    percent_->setMinimumWidth(40);
    auto* timeLabel = BoldLabel(QStringLiteral("Time Elapsed"), this);
    elapsed_ = new QLabel(ElapsedText(0), this);
    detail1_ = new QLabel(texts.firstDetail, this);
    detail2_ = new QLabel(texts.secondDetail, this);
    detail2_->setWordWrap(true);
    clip_ = new ClipWidget(this);
    auto* explanation = BoldLabel(texts.explanation, this);
    explanation->setWordWrap(true);
    explanation->setStyleSheet(QStringLiteral("color: #7d7d7d;"));
    auto* help = new QPushButton(ArtworkIcon(QStringLiteral("help.svg")), QString(), this);
    help->setToolTip(QStringLiteral("Help"));
    help->setFlat(true);
    help->setIconSize(QSize(24, 24));
    help->setAutoDefault(false);
    pause_ = BigButton(kPauseText, QStringLiteral("pause.svg"), this);
    stop_ = BigButton(QStringLiteral("&Stop"), QStringLiteral("stop.svg"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(statusLabel, 0, 0);
    // Status and elapsed time span the percent's column as well, which only the bar's row uses.
    grid->addWidget(status_, 0, 1, 1, 2);
    grid->addWidget(bar_, 1, 0, 1, 2);
    grid->addWidget(percent_, 1, 2);
    grid->addWidget(timeLabel, 2, 0);
    grid->addWidget(elapsed_, 2, 1, 1, 2);
    // Spare width goes to the middle column, and so to the bar that spans it.
    grid->setColumnStretch(1, 1);
    auto* details = new QVBoxLayout;
    details->addWidget(detail1_);
    details->addWidget(detail2_);
    details->addStretch();
    auto* middle = new QHBoxLayout;
    // Without a stretch the clip keeps its own width, and the details beside it take the rest.
    middle->addWidget(clip_, 0, Qt::AlignTop);
    middle->addLayout(details, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(pause_);
    buttons->addWidget(stop_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    body->addLayout(grid);
    body->addWidget(Separator(this));
    body->addLayout(middle);
    body->addWidget(explanation);
    body->addStretch();
    body->addWidget(Separator(this));
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    // No margins here, so the banner runs from edge to edge; the body brings its own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addLayout(body, 1);

    connect(pause_, &QPushButton::clicked, this, &ProcessingDialog::pauseOrResume);
    connect(stop_, &QPushButton::clicked, this, &ProcessingDialog::stop);
    // An empty topic opens the index page. Passing the dialog as owner keeps the help window
    // usable while this dialog is modal.
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, QString()); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, help,
            &QPushButton::click);
    // One tick a second is enough, as the clock counts whole seconds.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &ProcessingDialog::tick);
    resize(650, 500);
}

void ProcessingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    startWorker();
}

void ProcessingDialog::startWorker() {
    // A dialog can be shown more than once, but its operation must start only the first time.
    if (started_) return;
    started_ = true;
    clip_->play();
    // The first function runs on the worker thread; the second follows on the GUI thread once the
    // work is over, so it may change context fields that the worker was using.
    worker_.start(this, [this] { saving_ ? saveWork() : scanWork(); },
                  [this] {
                      ctx_.keepRunning = 0;
                      if (saving_) {
                          // Whatever the outcome, the user is shown where the save went.
                          QDesktopServices::openUrl(
                              QUrl::fromLocalFile(QString::fromStdString(ctx_.destinationFolder)));
                          // Cleared only after the folder has been opened, and after the worker,
                          // which copies it into its options, has ended.
                          ctx_.destinationFolder.clear();
                      }
                      // Last, since it ends the dialog and lets its caller go on with the context
                      // already tidied.
                      accept();
                  });
    timer_.start();
    // Ticks come from the event loop, so the timer started above cannot call tick() before this
    // start time is stored.
    startSeconds_ = clock_();
    elapsed_->setText(ElapsedText(0));
}

// Worker thread: everything it shows goes through the Frontend.
void ProcessingDialog::scanWork() {
    // Both totals start again from zero, so results of an earlier scan are not counted in.
    ctx_.totalFileCount = 0;
    ctx_.totalFolderCount = 0;
    outcome_ = RunScan(ctx_, driveSource_);
    // A scan that did not complete ends here, without the completed status or the closing message.
    if (outcome_ != OperationOutcome::Completed) return;
    frontend_.status("Process completed");
    frontend_.progress(1, 1);
    // The work does not return until message() does, so the dialog is still open behind this
    // notice and closes after it.
    frontend_.message("Scanning completed", "Information", Icon::Information, Buttons::Ok);
}

// Worker thread: the save reports and asks through the Frontend.
void ProcessingDialog::saveWork() {
    SaveOptions options;
    // The folder is copied on the worker thread, so the GUI side must leave ctx_.destinationFolder
    // alone until the worker has ended.
    options.destination = ctx_.destinationFolder;
    options.keepTicks = true;
    options.compress = ctx_.compressOutput;
    saveResult_ = SaveWithOptions(ctx_, options).result;
}

void ProcessingDialog::showSaveTarget(uint32_t mode) {
    // Reads the folder from the context again instead of reusing the constructor's text, so a
    // destination changed since then is the one shown. A scan keeps its own first line.
    if (mode == 0 && saving_)
        detail1_->setText(QStringLiteral("Saving recovered data to %1")
                              .arg(QString::fromStdString(ctx_.destinationFolder)));
}

void ProcessingDialog::showPercent(uint32_t percent) {
    // A repeated value costs no repaint; the widgets are built showing 0, which is also where
    // lastPercent_ starts.
    if (percent == lastPercent_) return;
    lastPercent_ = ShownPercent(percent);
    bar_->setValue(static_cast<int>(lastPercent_));
    percent_->setText(PercentText(lastPercent_));
}

void ProcessingDialog::showStatus(const QString& text) { status_->setText(text); }

// Nothing is left to pause or stop once the operation has ended.
void ProcessingDialog::showOperationEnding(OperationOutcome) {
    clip_->freeze();
    // With the timer stopped, the last elapsed time stays on view.
    timer_.stop();
    pause_->setEnabled(false);
    stop_->setEnabled(false);
}

// The time is taken from the clock and not by counting ticks, so a late or dropped tick costs no
// time: start 1000 and now 1090 always give 90 seconds.
void ProcessingDialog::tick() { elapsed_->setText(ElapsedText(clock_() - startSeconds_)); }

void ProcessingDialog::pauseOrResume() {
    if (!working()) return;
    // The button's text is the only record of the state: kPauseText means the worker is running.
    // Each branch must therefore set the other text, or the next click would repeat the same
    // action.
    if (pause_->text() == kPauseText) {
        clip_->freeze();
        PauseOperation(ctx_);
        pause_->setText(kResumeText);
        pause_->setIcon(ArtworkIcon(QStringLiteral("resume.svg")));
        // Stop is not available during a pause; the user has to resume first.
        stop_->setEnabled(false);
    } else {
        clip_->play();
        ResumeOperation(ctx_);
        pause_->setText(kPauseText);
        pause_->setIcon(ArtworkIcon(QStringLiteral("pause.svg")));
        stop_->setEnabled(true);
    }
}

void ProcessingDialog::stop() {
    clip_->freeze();
    // With no worker running there is nothing to hold, so the stop is passed on without a
    // question.
    if (!working()) {
        StopOperation(ctx_);
        return;
    }
    // The worker waits at the gate while the question is open.
    PauseOperation(ctx_);
    // The worker stays paused until this returns, so each answer must lead to either a stop or a
    // resume; otherwise the worker would wait for good and the dialog would never close.
    const Answer answer =
        frontend_.message(stopQuestion_.toStdString(), "Confirm", Icon::Question, Buttons::YesNo);
    clip_->play();
    if (answer == Answer::Yes) {
        // The dialog stays open until the worker has really ended, and neither button may act on
        // it again in that time.
        stop_->setEnabled(false);
        pause_->setEnabled(false);
        StopOperation(ctx_);
    } else {
        // The operation goes on as before; the buttons were not changed while the question was
        // open.
        ResumeOperation(ctx_);
    }
}

// Esc and the close box do nothing: the dialog ends with its worker.
void ProcessingDialog::reject() {}

// Hiding the close button does not stop other close requests, such as Alt+F4; ignoring the event
// does.
void ProcessingDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace rekovo
