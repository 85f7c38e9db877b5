/*
 * Asks what to do about a name that is taken and records the reply in answer_, which the caller
 * reads through answer() once exec() returns. Three of the buttons go through answerWith and need
 * no name; Rename builds the full name from the typed text and the conflicting one. While the user
 * types, nameEdited keeps Rename enabled only for a field that is not empty and takes back a
 * forbidden last character.
 */
#include "shell/rename_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/bold_label.h"
#include "engine/name_escape.h"
#include "output/new_name.h"

namespace rekovo {

RenameDialog::RenameDialog(const QString& conflictName, MessageBoxRunner boxes, QWidget* parent)
    : QDialog(parent), conflictName_(conflictName), boxes_(std::move(boxes)) {
    setWindowTitle(QStringLiteral("Rename"));
    // The name as it is stays for the new name; it is shown with its hidden
    // characters made visible.
    header_ = new BoldLabel(
        QString::fromStdString(EscapedText(conflictName.toStdString(), NameEscaping::Display)),
        this);
    header_->setBold(true);
    header_->setTextFormat(Qt::PlainText);
    auto* reason = new QLabel(QString::fromUtf8(kRenameReasonText), this);
    auto* label = new QLabel(QStringLiteral("&New Name"), this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(static_cast<int>(kNewNameMaxChars));
    label->setBuddy(name_);
    skip_ = new QPushButton(QStringLiteral("&Skip"), this);
    skipAll_ = new QPushButton(QStringLiteral("&Skip &All"), this);
    rename_ = new QPushButton(QStringLiteral("&Rename"), this);
    renameAll_ = new QPushButton(QStringLiteral("R&ename All"), this);
    // Buttons in a dialog are auto-default, so a focused one would take Enter. Turning that off
    // here leaves Enter to Rename.
    for (QPushButton* b : {skip_, skipAll_, renameAll_}) b->setAutoDefault(false);
    rename_->setDefault(true);
    rename_->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(header_, 0, 0, 1, 2);
    grid->addWidget(reason, 1, 0, 1, 2);
    grid->addWidget(label, 2, 0);
    grid->addWidget(name_, 2, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {skip_, skipAll_, rename_, renameAll_}) buttons->addWidget(b);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // textEdited is sent for the user's typing but not for setText, so the correction made in
    // nameEdited does not call it again.
    connect(name_, &QLineEdit::textEdited, this, &RenameDialog::nameEdited);
    connect(skip_, &QPushButton::clicked, this, [this] { answerWith(RenameAnswer::Kind::Skip); });
    connect(skipAll_, &QPushButton::clicked, this,
            [this] { answerWith(RenameAnswer::Kind::SkipAll); });
    connect(renameAll_, &QPushButton::clicked, this,
            [this] { answerWith(RenameAnswer::Kind::RenameAll); });
    connect(rename_, &QPushButton::clicked, this, [this] {
        answer_.kind = RenameAnswer::Kind::Rename;
        // Uses the conflicting name as it came, not the escaped text of the header, so no visible
        // escape marks get into the new name.
        answer_.newName = CompleteNewName(conflictName_.toStdString(), name_->text().toStdString());
        accept();
    });
    name_->setFocus();
}

void RenameDialog::answerWith(RenameAnswer::Kind kind) {
    answer_.kind = kind;
    // The dialog's result code carries no meaning here; the kind stored above is the reply.
    reject();
}

void RenameDialog::nameEdited(const QString& text) {
    // Whole code points, so removing the last one cannot leave half of a surrogate pair behind.
    QList<uint> chars = text.toUcs4();
    if (!chars.isEmpty() && IsForbiddenNameEnd(chars.last())) {
        rename_->setEnabled(false);
        boxes_(this, QString::fromUtf8(kForbiddenCharsText), QStringLiteral("Error"), Icon::Error,
               Buttons::Ok);
        chars.removeLast();
        name_->setText(
            QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size()));
        name_->setFocus();
        name_->selectAll();
    }
    // Reads the field again rather than `text`, which is out of date after a correction: a
    // forbidden character typed into an empty field leaves it empty, and Rename stays off.
    rename_->setEnabled(!name_->text().isEmpty());
}

}  // namespace rekovo
