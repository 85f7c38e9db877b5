/*
 * Carries the engine's calls to whichever window is attached at the moment. An Attachment sets the
 * owner of the boxes and the progress view, and onGuiThread brings a call over to them. Progress,
 * status, save target and ending go to the view and are dropped when there is none; questions and
 * the save report open modal windows over the owner. owner_ and view_ have no lock, because
 * Attachments are made on the GUI thread and the calls read both there.
 */
#include "shell/qt_frontend.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "engine/name_escape.h"
#include "shell/progress_text.h"
#include "shell/rename_dialog.h"
#include "shell/save_report_dialog.h"

namespace rekovo {
namespace {

QMessageBox::Icon BoxIcon(Icon icon) {
    switch (icon) {
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(Buttons buttons) {
    switch (buttons) {
        case Buttons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case Buttons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case Buttons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

Answer BoxAnswer(int button) {
    switch (button) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        // Of the buttons BoxButtons can offer, Ok is the one left for this case.
        default:
            return Answer::Ok;
    }
}

}  // namespace

Answer ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                      Buttons buttons) {
    QMessageBox box(BoxIcon(icon), caption, text, BoxButtons(buttons), owner);
    return BoxAnswer(box.exec());
}

QtFrontend::QtFrontend() = default;

// Attachments nest like a stack: each keeps the owner and view it replaced, so they must end in
// the reverse order of their making, or an ended window would be put back as the view.
QtFrontend::Attachment::Attachment(QtFrontend& frontend, QWidget* owner, ProgressView* view)
    : frontend_(frontend), previousOwner_(frontend.owner_), previousView_(frontend.view_) {
    frontend_.owner_ = owner;
    frontend_.view_ = view;
    // Forgets the last window's percentage. As the start value is 0, a first report of 0% counts
    // as repeated and is not sent.
    frontend_.lastPercent_ = 0;
}

QtFrontend::Attachment::~Attachment() {
    frontend_.owner_ = previousOwner_;
    frontend_.view_ = previousView_;
}

void QtFrontend::onGuiThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

void QtFrontend::progress(uint32_t done, uint32_t total) {
    const uint32_t percent = ProgressPercent(done, total);
    // Stores the new value and compares the old one in one atomic step. With a total of 1000, done
    // values 11 to 19 all give 1, so one blocking call serves them all.
    if (lastPercent_.exchange(percent) == percent) return;
    onGuiThread([this, percent] {
        if (view_) view_->showPercent(percent);
    });
}

void QtFrontend::saveTarget(uint32_t mode) {
    onGuiThread([this, mode] {
        if (view_) view_->showSaveTarget(mode);
    });
}

Answer QtFrontend::message(const std::string& text, const std::string& caption, Icon icon,
                           Buttons buttons) {
    Answer answer = Answer::Ok;
    // A box may name a found file: its hidden marks are shown.
    const QString shown = QString::fromStdString(EscapedText(text, NameEscaping::Message));
    onGuiThread(
        [&] { answer = boxes_(owner_, shown, QString::fromStdString(caption), icon, buttons); });
    // Already filled in: onGuiThread returns after the box has closed, which is also why the
    // lambda may capture locals by reference.
    return answer;
}

RenameAnswer QtFrontend::askNewName(const std::string& conflictName, int) {
    RenameAnswer answer;
    onGuiThread([this, &conflictName, &answer] {
        // Built inside the call because widgets may be created on the GUI thread only.
        RenameDialog dialog(QString::fromStdString(conflictName), boxes_, owner_);
        dialog.exec();
        answer = dialog.answer();
    });
    return answer;
}

void QtFrontend::status(const std::string& text) {
    onGuiThread([this, &text] {
        if (view_) view_->showStatus(QString::fromStdString(text));
    });
}

void QtFrontend::saveReport(const SaveReport& report) {
    // Tested before the thread switch, so a plain success costs the worker no blocking call.
    if (!ReportNeedsShowing(report)) return;
    onGuiThread([this, &report] {
        SaveReportDialog dialog(report, {}, boxes_, owner_);
        dialog.exec();
    });
}

void QtFrontend::operationEnding(OperationOutcome outcome) {
    onGuiThread([this, outcome] {
        if (view_) view_->showOperationEnding(outcome);
    });
}

}  // namespace rekovo
