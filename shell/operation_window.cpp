/*
 * Runs one operation on a worker thread behind a dialog that stays until the worker is done. The
 * constructor builds and connects the widgets from the description; the worker then starts from
 * run() or from the first show, whichever comes first. Its result goes into outcome_, and
 * workerFinished() closes the dialog on the GUI thread. Progress comes in through the ProgressView
 * overrides, while Pause and Stop act on the worker through the shared context.
 */
#include "shell/operation_window.h"

#include <chrono>

#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "controls/banner.h"
#include "controls/clip_widget.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "help/help.h"
#include "output/save_engine.h"
#include "res/artwork.h"
#include "shell/progress_text.h"

namespace rekovo {

// Every widget of the window, by role. A small window holds them all too
// and shows only its own, so the behaviour below never asks which look it has.
struct OperationWidgets {
    // The pointers own nothing: each widget is created as a child of the window, and Qt deletes it
    // with the window.
    QLabel* banner;
    QLabel* statusLabel;
    QLabel* status;
    QProgressBar* bar;
    QLabel* percent;
    QLabel* timeLabel;
    QLabel* elapsed;
    QLabel* firstDetail;
    QLabel* secondDetail;
    ClipWidget* clip;
    QLabel* explanation;
    QLabel* endLine;
    QPushButton* help;
    QPushButton* pause;
    QPushButton* stop;
};

namespace {

// The ampersand marks the access key, P to pause and R to resume.
const QString kPauseText = QStringLiteral("&Pause");
const QString kResumeText = QStringLiteral("&Resume");

// Changes a copy of the widget's font, so family and size stay as they were.
void SetBold(QWidget* widget, bool bold) {
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

QLabel* Label(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// The big buttons at the foot of the processing layout.
void MakeBig(QPushButton* button, const QString& icon) {
    // Push buttons in a dialog are auto-default, which would let Enter press one of them; a stray
    // Enter must not pause or stop the operation.
    button->setAutoDefault(false);
    button->setIcon(ArtworkIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(100, 35);
}

// An etched line across the window.
QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void ArrangeProcessing(QDialog* window, const OperationWidgets& w) {
    for (QLabel* label : {w.statusLabel, w.status, w.timeLabel, w.explanation})
        SetBold(label, true);
    // A fixed least width keeps the bar from changing length as the percent text grows.
    w.percent->setMinimumWidth(40);
    w.secondDetail->setWordWrap(true);
    w.explanation->setWordWrap(true);
    w.explanation->setStyleSheet(QStringLiteral("color: #7d7d7d;"));
    w.help->setIcon(ArtworkIcon(QStringLiteral("help.svg")));
    w.help->setToolTip(QStringLiteral("Help"));
    w.help->setFlat(true);
    w.help->setIconSize(QSize(24, 24));
    w.help->setAutoDefault(false);
    MakeBig(w.pause, QStringLiteral("pause.svg"));
    MakeBig(w.stop, QStringLiteral("stop.svg"));
    // This layout has no place for the end line, and a visible child outside the layout would be
    // drawn over the window's top left corner.
    w.endLine->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(w.statusLabel, 0, 0);
    // Only the bar's row has a percent, so the status and the elapsed time take that third column
    // too.
    grid->addWidget(w.status, 0, 1, 1, 2);
    grid->addWidget(w.bar, 1, 0, 1, 2);
    grid->addWidget(w.percent, 1, 2);
    grid->addWidget(w.timeLabel, 2, 0);
    grid->addWidget(w.elapsed, 2, 1, 1, 2);
    // The middle column takes all spare width: the bar, which spans the first two, grows with the
    // window while the percent stays narrow.
    grid->setColumnStretch(1, 1);
    auto* details = new QVBoxLayout;
    details->addWidget(w.firstDetail);
    details->addWidget(w.secondDetail);
    details->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(w.clip, 0, Qt::AlignTop);
    middle->addLayout(details, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(w.help);
    buttons->addStretch();
    buttons->addWidget(w.pause);
    buttons->addWidget(w.stop);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    body->addLayout(grid);
    body->addWidget(Separator(window));
    body->addLayout(middle);
    body->addWidget(w.explanation);
    body->addStretch();
    body->addWidget(Separator(window));
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(window);
    // The outer layout has no margins so that the banner reaches the window's edges; the body sets
    // its own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(w.banner);
    layout->addLayout(body, 1);
}

void ArrangeSmall(QDialog* window, const OperationWidgets& w, bool busyBar) {
    // The element type is spelled out because these pointers are of different widget classes and
    // bare braces would give no common type. All of them must be hidden, as none gets a place in
    // the layout below.
    for (QWidget* unused : std::initializer_list<QWidget*>{w.banner, w.statusLabel, w.timeLabel,
                                                           w.elapsed, w.firstDetail, w.secondDetail,
                                                           w.clip, w.explanation, w.help, w.pause})
        unused->hide();
    SetBold(w.endLine, true);
    w.endLine->hide();  // until the work has ended
    w.percent->setMinimumWidth(40);
    // A busy bar has no percent to go with it.
    w.percent->setVisible(!busyBar);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(w.bar, 1);
    barRow->addWidget(w.percent);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(w.stop);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(w.status);
    layout->addLayout(barRow);
    layout->addWidget(w.endLine);
    layout->addLayout(buttonRow);
}

// The window's widgets with the description's texts, laid out for its look.
// Tests find them by these object names.
std::unique_ptr<OperationWidgets> BuildOperationWidgets(QDialog* window,
                                                        const OperationDescription& d) {
    auto w = std::make_unique<OperationWidgets>();
    w->banner = MakeBanner(window);
    w->banner->setObjectName(QStringLiteral("banner"));
    w->statusLabel = Label(QStringLiteral("statusLabel"), QStringLiteral("Status"), window);
    w->status = Label(QStringLiteral("status"), d.status, window);
    w->bar = new QProgressBar(window);
    w->bar->setObjectName(QStringLiteral("bar"));
    // A range of 0 to 0 puts QProgressBar into its busy state, which moves without a value;
    // otherwise values are percents.
    w->bar->setRange(0, d.busyBar ? 0 : 100);
    w->bar->setValue(0);
    w->bar->setTextVisible(false);
    w->percent = Label(QStringLiteral("percent"), PercentText(0), window);
    w->timeLabel = Label(QStringLiteral("timeLabel"), QStringLiteral("Time Elapsed"), window);
    w->elapsed = Label(QStringLiteral("elapsed"), ElapsedText(0), window);
    w->firstDetail = Label(QStringLiteral("firstDetail"), d.firstDetail, window);
    w->secondDetail = Label(QStringLiteral("secondDetail"), d.secondDetail, window);
    w->clip = new ClipWidget(window);
    w->clip->setObjectName(QStringLiteral("clip"));
    w->explanation = Label(QStringLiteral("explanation"), d.explanation, window);
    w->endLine = Label(QStringLiteral("endLine"), d.endLine, window);
    w->help = Button(QStringLiteral("help"), QString(), window);
    w->pause = Button(QStringLiteral("pause"), kPauseText, window);
    w->stop = Button(QStringLiteral("stop"), QStringLiteral("&Stop"), window);
    if (d.look == OperationLook::Processing)
        ArrangeProcessing(window, *w);
    else
        ArrangeSmall(window, *w, d.busyBar);
    return w;
}

}  // namespace

int64_t WallClockSeconds() {
    using namespace std::chrono;
    // The cast drops the fraction: 12.9 seconds read as 12.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Members are initialised in the order the class declares them, so description_ is filled before
// widgets_ is built from it. The parameter has been moved from by then, which is why the body
// reads only description_.
OperationWindow::OperationWindow(RecoveryContext& ctx, QtFrontend& frontend,
                                 OperationDescription description, SecondsClock clock,
                                 QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      frontend_(frontend),
      attachment_(frontend, this, this),
      description_(std::move(description)),
      clock_(std::move(clock)),
      widgets_(BuildOperationWidgets(this, description_)) {
    setWindowTitle(description_.title);
    setWindowIcon(ArtworkIcon(QStringLiteral("rekovo.svg")));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    connect(widgets_->pause, &QPushButton::clicked, this, &OperationWindow::pauseOrResume);
    connect(widgets_->stop, &QPushButton::clicked, this, &OperationWindow::stop);
    // The small look hides its Help button, so neither the button nor the help key is connected
    // there.
    if (description_.look == OperationLook::Processing) {
        connect(widgets_->help, &QPushButton::clicked, this,
                [this] { ShowHelpTopic(this, QString()); });
        // The key clicks the button instead of opening the topic itself, so both take the same
        // path.
        connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated,
                widgets_->help, &QPushButton::click);
    } else {
        setMinimumWidth(description_.size.width());
    }
    resize(description_.size);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &OperationWindow::tick);
}

// Defined here because the unique_ptr needs the complete OperationWidgets to delete it, and the
// header only declares that type.
OperationWindow::~OperationWindow() = default;

// With a quiet time the worker runs behind a local event loop that quits on the window's finished
// signal or on the timer. For a quiet time of 500 ms, work of 200 ms ends the loop early and no
// window shows; work of 2 s is still running at 500 ms, so exec() shows the window for the rest.
OperationOutcome OperationWindow::run() {
    if (description_.quietMilliseconds > 0) {
        // Most such operations end at once: the window (and its Stop)
        // appears only for a slow one, and until then the user's clicks wait.
        QEventLoop quiet;
        // Connected before the worker starts, so that even an immediate end quits the loop.
        connect(this, &QDialog::finished, &quiet, &QEventLoop::quit);
        // The timer belongs to the local loop, so one still pending when the work ends early is
        // dropped along with it.
        QTimer::singleShot(description_.quietMilliseconds, &quiet, &QEventLoop::quit);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        startWorker();
        quiet.exec(QEventLoop::ExcludeUserInputEvents);
        // Override cursors stack, so the one set above needs exactly one restore, made before the
        // window can show.
        QGuiApplication::restoreOverrideCursor();
    }
    // After an early end there is no worker left to close the window, and exec() would wait for an
    // end that has already happened.
    if (!ended_) exec();
    return outcome_;
}

void OperationWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    startWorker();
}

void OperationWindow::startWorker() {
    // A slow operation with a quiet time gets here twice, first from run() and again from
    // showEvent(); the work must run only once.
    if (started_) return;
    started_ = true;
    widgets_->clip->play();
    // The first function runs on the worker thread and writes outcome_; the second runs on the GUI
    // thread after the join, so outcome_ needs no lock as long as it is read only from then on.
    worker_.start(
        this, [this] { outcome_ = description_.work(); }, [this] { workerFinished(); });
    timer_.start();
    // The timer is already running, but its ticks are delivered by the event loop, so none can
    // read startSeconds_ before it is set here.
    startSeconds_ = clock_();
    widgets_->elapsed->setText(ElapsedText(0));
}

// The worker has been joined.
void OperationWindow::workerFinished() {
    // Must be set before accept(), because run() tests it as soon as its local loop quits.
    ended_ = true;
    EndOperation(ctx_);
    // The callback is optional, and calling an empty std::function would throw.
    if (description_.finished) description_.finished(outcome_);
    if (!description_.endLine.isEmpty()) widgets_->endLine->show();
    // Comes last: it releases whichever loop run() is waiting in, and the caller may then rely on
    // the finished callback having run.
    accept();
}

void OperationWindow::showSaveTarget(uint32_t mode) {
    // Any other mode, or a description without this text, leaves the first detail line as it was
    // built.
    if (mode == SAVE_TO_FOLDER && !description_.folderTargetDetail.isEmpty())
        widgets_->firstDetail->setText(description_.folderTargetDetail);
}

void OperationWindow::showPercent(uint32_t percent) {
    // Skips repaints for a repeated value. lastPercent_ starts at 0, which the widgets already
    // show, so a first report of 0 changes nothing.
    if (description_.busyBar || percent == lastPercent_) return;
    lastPercent_ = ShownPercent(percent);
    widgets_->bar->setValue(static_cast<int>(lastPercent_));
    widgets_->percent->setText(PercentText(lastPercent_));
}

void OperationWindow::showStatus(const QString& text) {
    widgets_->status->setText(text);
}

// Nothing is left to pause or stop once the operation has ended.
void OperationWindow::showOperationEnding(OperationOutcome) {
    widgets_->clip->freeze();
    timer_.stop();
    widgets_->pause->setEnabled(false);
    widgets_->stop->setEnabled(false);
}

void OperationWindow::tick() {
    // With a start at 1000 and the clock now at 1065, the text is made from 65 seconds.
    widgets_->elapsed->setText(ElapsedText(clock_() - startSeconds_));
}

// Changes only what the window shows; the caller has already paused or resumed the worker. Stop is
// disabled during a pause, so the user has to resume before stopping.
void OperationWindow::showPaused(bool paused) {
    paused_ = paused;
    paused ? widgets_->clip->freeze() : widgets_->clip->play();
    widgets_->pause->setText(paused ? kResumeText : kPauseText);
    widgets_->pause->setIcon(
        ArtworkIcon(paused ? QStringLiteral("resume.svg") : QStringLiteral("pause.svg")));
    widgets_->stop->setEnabled(!paused);
}

void OperationWindow::pauseOrResume() {
    if (!working()) return;
    // paused_ still holds the state before the click: on the first click it is false, so the
    // worker is paused and showPaused(true) then records that.
    paused_ ? ResumeOperation(ctx_) : PauseOperation(ctx_);
    showPaused(!paused_);
}

void OperationWindow::stop() {
    // The question is asked only if there is a worker to hold and a word to put in it; otherwise
    // the stop goes ahead at once.
    if (working() && !description_.stopWord.isEmpty()) {
        // The worker waits at the gate while the question is open.
        widgets_->clip->freeze();
        PauseOperation(ctx_);
        // A stopWord of "saving" gives "Do you want to stop the saving process?".
        const QString question =
            QStringLiteral("Do you want to stop the %1 process?").arg(description_.stopWord);
        const Answer answer =
            frontend_.message(question.toStdString(), "Confirm", Icon::Question, Buttons::YesNo);
        widgets_->clip->play();
        // Any answer but Yes lets the worker go on, with both buttons left as they were.
        if (answer != Answer::Yes) {
            ResumeOperation(ctx_);
            return;
        }
    }
    // Stopping only asks the worker to end, and the window stays until it has. Disabling both
    // buttons first prevents a second request or a pause in the meantime.
    widgets_->stop->setEnabled(false);
    widgets_->pause->setEnabled(false);
    StopOperation(ctx_);
}

// Esc and the close box do nothing: the window ends with its worker.
void OperationWindow::reject() {}

void OperationWindow::closeEvent(QCloseEvent* event) {
    // An ignored close event leaves the window open, which also covers requests made without the
    // title bar's button, such as Alt+F4.
    event->ignore();
}

}  // namespace rekovo
