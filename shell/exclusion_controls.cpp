/*
 * Lets the user build the list of file types that a save leaves out. The widget keeps no list of
 * its own: the check box, Add, View and Clear work directly on the context's flag and list, so a
 * change counts at once and is not undone when the sheet is cancelled. Typed text is checked at
 * three moments: its last character on each edit, its length when the field loses focus, and the
 * whole entry when Add hands it to AddTypedExclusion.
 */
#include "shell/exclusion_controls.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/context/recovery_context.h"
#include "output/exclusions.h"
#include "output/new_name.h"

namespace rekovo {

ExclusionControls::ExclusionControls(RecoveryContext& ctx, ExclusionPage page,
                                     MessageBoxRunner boxes, QWidget* parent)
    : QWidget(parent), ctx_(ctx), page_(page), boxes_(std::move(boxes)) {
    ignore_ = new QCheckBox(QStringLiteral("&Ignore these file types before saving"), this);
    extension_ = new QLineEdit(this);
    hint_ = new QLabel(QStringLiteral("Enter extension e.g. doc"), this);
    add_ = new QPushButton(QStringLiteral("&Add to list"), this);
    view_ = new QPushButton(QStringLiteral("&View List"), this);
    clear_ = new QPushButton(QStringLiteral("&Clear List"), this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(ignore_, 0, 0, 1, 3);
    grid->addWidget(hint_, 1, 0, 1, 3);
    grid->addWidget(extension_, 2, 0, 1, 3);
    grid->addWidget(add_, 3, 0);
    grid->addWidget(view_, 3, 1);
    grid->addWidget(clear_, 3, 2);
    // The box shows the choice in force: a list kept from a cancelled sheet
    // still applies to the next save, so it must not hide behind an unchecked box.
    ignore_->setChecked(ctx.exclusionsOn);
    enableEntry(ctx.exclusionsOn);
    // The length check needs to know when the field loses focus, so this widget watches the
    // field's events through eventFilter.
    extension_->installEventFilter(this);
    // clicked comes from the user alone, unlike toggled, so setting the box from code does not run
    // ignoreClicked and empty the list.
    connect(ignore_, &QCheckBox::clicked, this, &ExclusionControls::ignoreClicked);
    // textEdited is not emitted by clear(), so emptying the field after an Add does not start the
    // character check.
    connect(extension_, &QLineEdit::textEdited, this, &ExclusionControls::extensionEdited);
    connect(add_, &QPushButton::clicked, this, &ExclusionControls::addToList);
    connect(view_, &QPushButton::clicked, this, &ExclusionControls::viewList);
    connect(clear_, &QPushButton::clicked, this, [this] { ClearExcludedTypes(ctx_); });
}

void ExclusionControls::enableEntry(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(extension_), static_cast<QWidget*>(add_),
                       static_cast<QWidget*>(view_), static_cast<QWidget*>(clear_)})
        w->setEnabled(enabled);
}

// Ticking the box only opens the entry controls and sets the flag. Unticking also empties the
// field and the context's list, so ticking it again starts with no types.
void ExclusionControls::ignoreClicked(bool checked) {
    enableEntry(checked);
    ctx_.exclusionsOn = checked;
    if (checked) {
        if (page_ == ExclusionPage::LocalDrive) extension_->setFocus();
        return;
    }
    extension_->clear();
    ClearExcludedTypes(ctx_);
}

void ExclusionControls::showError(const char* text, Icon icon) {
    boxes_(this, QString::fromUtf8(text), QStringLiteral("Error"), icon, Buttons::Ok);
}

void ExclusionControls::refocusField() {
    // The whole text is selected so that the next key typed replaces the entry that was objected
    // to.
    extension_->setFocus();
    extension_->selectAll();
}

void ExclusionControls::extensionEdited(const QString& text) {
    // Going through UCS-4 makes a character outside the basic plane one element, so last() is a
    // whole character and not half of a surrogate pair.
    const QList<uint> chars = text.toUcs4();
    if (chars.isEmpty() || !IsForbiddenExtensionEnd(chars.last())) return;
    // The character stays: only the last one is looked at, as it is typed.
    showError(kForbiddenCharsText, Icon::Error);
    refocusField();
}

void ExclusionControls::checkLength() {
    // Length is counted in code points, not UTF-16 units, and a text of exactly
    // kExcludedTypeMaxChars still passes.
    if (static_cast<size_t>(extension_->text().toUcs4().size()) <= kExcludedTypeMaxChars) return;
    showError(kExcludedTypeTooLongText, Icon::Warning);
    refocusField();
}

bool ExclusionControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == extension_ && event->type() == QEvent::FocusOut) checkLength();
    // The event is only observed: passing it on lets the field handle its own loss of focus as
    // usual.
    return QWidget::eventFilter(watched, event);
}

void ExclusionControls::addToList() {
    // A refused entry stays in the field for correction; the field is emptied only after the type
    // was accepted.
    if (!AddTypedExclusion(ctx_, extension_->text().toStdU16String(), page_)) {
        showError(kExcludedTypeRefusedText, Icon::Error);
        return;
    }
    extension_->clear();
}

void ExclusionControls::viewList() {
    QDialog list(this);
    list.setObjectName(QStringLiteral("excludedTypesList"));
    list.setWindowTitle(QStringLiteral("Excluded File Types"));
    auto* label = new QLabel(QStringLiteral("&File types to exclude:"), &list);
    auto* entries = new QListWidget(&list);
    entries->setSortingEnabled(true);
    // The window shows a copy of the list taken as it opens. Sorting applies to the list widget
    // and leaves the order in the context alone.
    for (const std::u16string& type : ctx_.excludedTypes)
        entries->addItem(QString::fromStdU16String(type));
    label->setBuddy(entries);
    auto* close = new QPushButton(QStringLiteral("&Close"), &list);
    connect(close, &QPushButton::clicked, &list, &QDialog::accept);
    auto* layout = new QVBoxLayout(&list);
    layout->addWidget(label);
    layout->addWidget(entries);
    layout->addWidget(close, 0, Qt::AlignRight);
    list.exec();
}

}  // namespace rekovo
