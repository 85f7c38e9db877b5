/*
 * Runs the lost partition search behind a modal-style progress dialog. The first show queues the
 * start, the worker then searches, and its completion comes back to the window's thread, where the
 * dialog accepts itself. Stopping only asks the running operation to end, so a stopped search
 * leaves by the same path as a finished one.
 */
#include "shell/search_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "search/lost_partition_search.h"
#include "shell/progress_text.h"

namespace rekovo {

// The member order matters: attachment_ is declared before worker_, so on destruction the worker
// is joined while the attachment still exists.
SearchDialog::SearchDialog(RecoveryContext& ctx, QtFrontend& frontend, uint8_t mediaCode,
                           QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      frontend_(frontend),
      attachment_(frontend, this, this),
      mediaCode_(mediaCode) {
    setWindowTitle(QStringLiteral("Lost partitions search"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* searching = new QLabel(QStringLiteral("Searching for lost partitions"), this);
    // Shown once the search has ended, not while it runs.
    done_ = new QLabel(QStringLiteral("Process completed"), this);
    QFont bold = done_->font();
    bold.setBold(true);
    done_->setFont(bold);
    done_->setVisible(false);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    percent_ = new QLabel(PercentText(0), this);
    percent_->setMinimumWidth(40);
    stop_ = new QPushButton(QStringLiteral("&Stop"), this);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(bar_, 1);
    barRow->addWidget(percent_);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(stop_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(searching);
    layout->addLayout(barRow);
    layout->addWidget(done_);
    layout->addLayout(buttonRow);
    connect(stop_, &QPushButton::clicked, this, &SearchDialog::stop);
    resize(420, 150);
}

void SearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown again after being hidden; the flag keeps that from starting a second
    // search on the same worker.
    if (started_) return;
    started_ = true;
    // A zero timer lets the show event return first, so the search starts from the event loop.
    QTimer::singleShot(0, this, &SearchDialog::start);
}

void SearchDialog::start() {
    worker_.start(
        this, [this] { SearchLostDrives(ctx_, mediaCode_); },
        [this] {
            // The worker has been joined before this runs, so the search can no longer be using
            // the flag.
            ctx_.keepRunning = 0;
            done_->setVisible(true);
            QDialog::accept();
        });
}

void SearchDialog::showPercent(uint32_t percent) {
    // Bar and label both take the value from ShownPercent, so they agree.
    bar_->setValue(static_cast<int>(ShownPercent(percent)));
    percent_->setText(PercentText(ShownPercent(percent)));
}

void SearchDialog::stop() { StopOperation(ctx_); }

// Esc and the close box do nothing: the dialog ends with its search.
void SearchDialog::reject() {}

// Ignoring the event keeps the window open when the desktop asks it to close.
void SearchDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace rekovo
