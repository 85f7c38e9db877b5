/*
 * Shows a save report as read-only text that can be copied or written to a file. The text is made
 * once, in the constructor, and the report itself is not kept; Copy and Save as text both take
 * what the text field holds, so the clipboard, the file and the window agree. ReportNeedsShowing
 * lets a caller skip the dialog after a plain success.
 */
#include "shell/save_report_dialog.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "output/save_report_text.h"

namespace rekovo {

// complete() alone does not decide: a report that is complete but lists one renamed item is still
// shown, because the user has to learn the new name.
bool ReportNeedsShowing(const SaveReport& report) {
    return !report.complete() || !report.leftOut.empty() || !report.shortened.empty() ||
           !report.renamed.empty() || !report.notGood.empty();
}

namespace {

// Cancelling gives an empty string, which the Save button's handler takes as nothing to do.
QString AskReportFile(QWidget* owner) {
    return QFileDialog::getSaveFileName(owner, QStringLiteral("Save the report as text"),
                                        QStringLiteral("save-report.txt"),
                                        QStringLiteral("Text files (*.txt)"));
}

}  // namespace

SaveReportDialog::SaveReportDialog(const SaveReport& report, FileChooser chooseFile,
                                   MessageBoxRunner boxes, QWidget* parent)
    : QDialog(parent),
      chooseFile_(chooseFile ? std::move(chooseFile) : AskReportFile),
      boxes_(std::move(boxes)) {
    setWindowTitle(QStringLiteral("Save report"));
    auto* intro = new QLabel(QString::fromStdString(SaveReportHeadline(report)), this);
    text_ = new QPlainTextEdit(
        QString::fromStdString(SaveReportText(report, NameEscaping::Display)), this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    copy_ = new QPushButton(QStringLiteral("&Copy"), this);
    save_ = new QPushButton(QStringLiteral("Save as &text..."), this);
    auto* close = new QPushButton(QStringLiteral("C&lose"), this);
    close->setDefault(true);
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(text_->toPlainText()); });
    connect(save_, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile_(this);
        // The dialog stays open after a failed write, so the user can try another place.
        if (!path.isEmpty() && !saveTo(path))
            boxes_(this, QStringLiteral("The report could not be written to %1").arg(path),
                   QStringLiteral("Error"), Icon::Error, Buttons::Ok);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy_);
    buttons->addWidget(save_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    resize(640, 400);
}

bool SaveReportDialog::saveTo(const QString& path) const {
    QFile file(path);
    // Truncate drops the old content, so a shorter report leaves no tail of a longer one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = text_->toPlainText().toUtf8();
    // Writes are buffered, so an error such as a full disk may first appear at the flush; both
    // results must be good.
    return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace rekovo
