/*
 * Turns what the user sets in the find widgets into a FindCriteria. The constructor wires the
 * widgets so that the fields of an optional criterion are enabled only while its check box is
 * ticked. searchNow() then reads them, stores the result and accepts the dialog, so criteria() is
 * worth reading after an accepted run. A refused size leaves the dialog open and the stored
 * criteria as they were.
 */
#include "results/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "help/help.h"
#include "results/find_layout.h"

namespace rekovo {
namespace {

const QString kFindHelpTopic = QLatin1String(kHelpFind);

uint16_t PickerDate(const QDateEdit* picker) {
    QDate d = picker->date();
    // The pickers keep to the years a FAT date holds, so this always succeeds.
    return DosDateOf(d.year(), d.month(), d.day()).value_or(0);
}

}  // namespace

FindDialog::FindDialog(MessageBoxRunner boxes, QWidget* parent)
    : QDialog(parent), ui_(BuildFindLayout(this)), boxes_(std::move(boxes)) {
    setWindowTitle(QStringLiteral("Find "));
    resize(372, 150);

    connect(ui_.pattern, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui_.search->setEnabled(!text.isEmpty()); });
    // toggled fires only on a change, so these connections rely on BuildFindLayout starting with
    // the boxes unticked and their fields disabled.
    connect(ui_.sizeOn, &QCheckBox::toggled, this, [this](bool on) {
        ui_.sizeRule->setEnabled(on);
        ui_.size->setEnabled(on);
    });
    connect(ui_.dateOn, &QCheckBox::toggled, this, [this](bool on) {
        ui_.dateField->setEnabled(on);
        ui_.from->setEnabled(on);
        ui_.to->setEnabled(on);
    });
    connect(ui_.conditionOn, &QCheckBox::toggled, ui_.condition, &QWidget::setEnabled);
    connect(ui_.options, &QPushButton::clicked, this, &FindDialog::toggleOptions);
    connect(ui_.search, &QPushButton::clicked, this, &FindDialog::searchNow);
    connect(ui_.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_.help, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kFindHelpTopic); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { ShowHelpTopic(this, kFindHelpTopic); });
    ui_.pattern->setFocus();
}

void FindDialog::toggleOptions() {
    // isHidden() is the panel's own flag. isVisible() would also be false for an open panel while
    // the dialog itself is not shown.
    bool show = ui_.optionsPanel->isHidden();
    ui_.optionsPanel->setVisible(show);
    ui_.options->setText(show ? QStringLiteral("<<Options") : QStringLiteral("Options>>"));
    resize(372, show ? 330 : 150);
}

void FindDialog::searchNow() {
    // Filled apart from criteria_, so the early return below cannot leave a half-read set behind.
    FindCriteria c;
    if (ui_.sizeOn->isChecked()) {
        SizeEntry entry = ReadSizeEntry(ui_.size->text().toStdString());
        if (entry.check != SizeEntryCheck::Ok) {
            boxes_(this, QString::fromLatin1(SizeEntryMessage(entry.check)),
                   QStringLiteral("Error"), Icon::Error, Buttons::Ok);
            ui_.size->setFocus();
            return;
        }
        c.sizeOn = true;
        c.sizeBound = entry.bound;
        // Index 0 is "At least", the first entry BuildFindLayout adds; the two must change
        // together.
        c.sizeRule = ui_.sizeRule->currentIndex() == 0 ? SizeRule::AtLeast : SizeRule::AtMost;
    }
    c.pattern = ui_.pattern->text().toStdU16String();
    c.matchCase = ui_.matchCase->isChecked();
    if (ui_.dateOn->isChecked()) {
        c.dateOn = true;
        c.dateField =
            ui_.dateField->currentIndex() == 0 ? DateField::CreationDate : DateField::LastDate;
        c.dateFrom = PickerDate(ui_.from);
        c.dateTo = PickerDate(ui_.to);
    }
    if (ui_.conditionOn->isChecked()) {
        c.conditionOn = true;
        // The entry carries the enum's number as its data, so its place in the list does not
        // matter here.
        c.condition = static_cast<FileCondition>(ui_.condition->currentData().toInt());
    }
    criteria_ = c;
    accept();
}

}  // namespace rekovo
