#include "results/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

#include "results/item_list_model.h"
#include "help/help.h"

namespace rekovo {
namespace {

const QString kFindHelpTopic = QLatin1String(kHelpFind);

uint16_t PickerDate(const QDateEdit* picker) {
    QDate d = picker->date();
    // The pickers keep to the years a FAT date holds, so this always succeeds.
    return DosDateOf(d.year(), d.month(), d.day()).value_or(0);
}

}  // namespace

FindDialog::FindDialog(MessageBoxRunner boxes, QWidget* parent) : QDialog(parent), boxes_(std::move(boxes)) {
    setWindowTitle(QStringLiteral("Find "));
    pattern_ = new QLineEdit;
    search_ = new QPushButton(QStringLiteral("&Search Now"));
    search_->setDefault(true);
    search_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    options_ = new QPushButton(QStringLiteral("Options>>"));
    auto* help = new QPushButton(QStringLiteral("Help"));

    matchCase_ = new QCheckBox(QStringLiteral("&Match case"));
    sizeOn_ = new QCheckBox(QStringLiteral("&Size"));
    sizeRule_ = new QComboBox;
    sizeRule_->addItems({QStringLiteral("At least"), QStringLiteral("At most")});
    sizeRule_->setCurrentIndex(1);
    size_ = new QLineEdit(QStringLiteral("1024"));
    size_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), size_));
    dateOn_ = new QCheckBox(QStringLiteral("&Date"));
    dateField_ = new QComboBox;
    dateField_->addItems({QStringLiteral("Creation Date"), QStringLiteral("Last Accessed Date")});
    dateField_->setCurrentIndex(1);
    from_ = makePicker();
    to_ = makePicker();
    conditionOn_ = new QCheckBox(QStringLiteral("C&ondition"));
    condition_ = new QComboBox;
    // In FileCondition's order from Good on.
    for (FileCondition c : {FileCondition::Good, FileCondition::PartlyOverwritten,
                            FileCondition::Overwritten, FileCondition::Unknown})
        condition_->addItem(QString::fromLatin1(ConditionText(c)), static_cast<int>(c));
    for (QWidget* w :
         std::initializer_list<QWidget*>{sizeRule_, size_, dateField_, from_, to_, condition_})
        w->setEnabled(false);

    auto* findWhat = new QLabel(QStringLiteral("&Find what"));
    findWhat->setBuddy(pattern_);
    auto* top = new QGridLayout;
    top->addWidget(findWhat, 0, 0);
    top->addWidget(pattern_, 0, 1);
    top->addWidget(search_, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("e.g. filename*.* or *.ext")), 1, 1);
    top->addWidget(cancel, 1, 2);
    top->addWidget(options_, 2, 2);

    optionsPanel_ = new QWidget;
    auto* grid = new QGridLayout(optionsPanel_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(matchCase_, 0, 0);
    grid->addWidget(sizeOn_, 1, 0);
    grid->addWidget(sizeRule_, 1, 1);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(size_);
    sizeRow->addWidget(new QLabel(QStringLiteral("KB")));
    grid->addLayout(sizeRow, 1, 2);
    grid->addWidget(dateOn_, 2, 0);
    grid->addWidget(dateField_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("from")), 3, 0, Qt::AlignRight);
    grid->addWidget(from_, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("to")), 4, 0, Qt::AlignRight);
    grid->addWidget(to_, 4, 1);
    grid->addWidget(help, 4, 2);
    grid->addWidget(conditionOn_, 5, 0);
    grid->addWidget(condition_, 5, 1, 1, 2);
    optionsPanel_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(optionsPanel_);
    layout->addStretch();
    resize(372, 150);

    connect(pattern_, &QLineEdit::textChanged, this,
            [this](const QString& text) { search_->setEnabled(!text.isEmpty()); });
    connect(sizeOn_, &QCheckBox::toggled, this, [this](bool on) {
        sizeRule_->setEnabled(on);
        size_->setEnabled(on);
    });
    connect(dateOn_, &QCheckBox::toggled, this, [this](bool on) {
        dateField_->setEnabled(on);
        from_->setEnabled(on);
        to_->setEnabled(on);
    });
    connect(conditionOn_, &QCheckBox::toggled, condition_, &QWidget::setEnabled);
    connect(options_, &QPushButton::clicked, this, &FindDialog::toggleOptions);
    connect(search_, &QPushButton::clicked, this, &FindDialog::searchNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kFindHelpTopic); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { ShowHelpTopic(this, kFindHelpTopic); });
    pattern_->setFocus();
}

// FAT dates cannot hold days before 1980 or after 2107.
QDateEdit* FindDialog::makePicker() {
    auto* picker = new QDateEdit(QDate::currentDate());
    picker->setDateRange(QDate(FIRST_FIND_YEAR, 1, 1), QDate(LAST_FIND_YEAR, 12, 31));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QString::fromLatin1(kListDateFormat));
    return picker;
}

void FindDialog::toggleOptions() {
    bool show = optionsPanel_->isHidden();
    optionsPanel_->setVisible(show);
    options_->setText(show ? QStringLiteral("<<Options") : QStringLiteral("Options>>"));
    resize(372, show ? 330 : 150);
}

void FindDialog::searchNow() {
    FindCriteria c;
    if (sizeOn_->isChecked()) {
        SizeEntry entry = ReadSizeEntry(size_->text().toStdString());
        if (entry.check != SizeEntryCheck::Ok) {
            boxes_(this, QString::fromLatin1(SizeEntryMessage(entry.check)), QStringLiteral("Error"), Icon::Error,
                   Buttons::Ok);
            size_->setFocus();
            return;
        }
        c.sizeOn = true;
        c.sizeBound = entry.bound;
        c.sizeRule = sizeRule_->currentIndex() == 0 ? SizeRule::AtLeast : SizeRule::AtMost;
    }
    c.pattern = pattern_->text().toStdU16String();
    c.matchCase = matchCase_->isChecked();
    if (dateOn_->isChecked()) {
        c.dateOn = true;
        c.dateField = dateField_->currentIndex() == 0 ? DateField::CreationDate : DateField::LastDate;
        c.dateFrom = PickerDate(from_);
        c.dateTo = PickerDate(to_);
    }
    if (conditionOn_->isChecked()) {
        c.conditionOn = true;
        c.condition = static_cast<FileCondition>(condition_->currentData().toInt());
    }
    criteria_ = c;
    accept();
}

}  // namespace rekovo
