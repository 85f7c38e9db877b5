/*
 * Creates the find dialog's widgets, sets their starting values and arranges them in two blocks:
 * the pattern with the main buttons, and below it a panel of optional criteria that starts hidden.
 * The pointers go back in a FindWidgets for FindDialog to connect, while Qt's parent tree owns the
 * widgets. The starting state and the order of the combo box entries are relied on by FindDialog's
 * handlers.
 */
#include "results/find_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "browse/find.h"
#include "results/item_list_model.h"

namespace rekovo {
namespace {

// Hands the widget back in its own type, so that creating, naming and storing it fit in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// FAT dates cannot hold days before 1980 or after 2107.
QDateEdit* MakePicker(const char* name) {
    auto* picker = Named(new QDateEdit(QDate::currentDate()), name);
    picker->setDateRange(QDate(kFirstFindYear, 1, 1), QDate(kLastFindYear, 12, 31));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QString::fromLatin1(kListDateFormat));
    return picker;
}

}  // namespace

// The widgets are made without a parent and get one through the layouts: `grid` gives its widgets
// to optionsPanel, and `top` passes its own to the dialog when it joins the outer layout. A widget
// left out of both would have no owner and not appear in the dialog.
FindWidgets BuildFindLayout(QDialog* dialog) {
    FindWidgets w;
    w.pattern = Named(new QLineEdit, "pattern");
    w.search = Named(new QPushButton(QStringLiteral("&Search Now")), "search");
    w.search->setDefault(true);
    // The pattern starts empty; FindDialog enables the button once there is text.
    w.search->setEnabled(false);
    w.cancel = Named(new QPushButton(QStringLiteral("Cancel")), "cancel");
    w.options = Named(new QPushButton(QStringLiteral("Options>>")), "options");
    w.help = Named(new QPushButton(QStringLiteral("Help")), "help");

    w.matchCase = Named(new QCheckBox(QStringLiteral("&Match case")), "matchCase");
    w.sizeOn = Named(new QCheckBox(QStringLiteral("&Size")), "sizeOn");
    w.sizeRule = Named(new QComboBox, "sizeRule");
    w.sizeRule->addItems({QStringLiteral("At least"), QStringLiteral("At most")});
    // With the 1024 below, ticking "Size" first means at most 1024 KB.
    w.sizeRule->setCurrentIndex(1);
    w.size = Named(new QLineEdit(QStringLiteral("1024")), "size");
    // Lets in digits only, so "-1" or "1.5" cannot be typed. An empty field and a number of any
    // length still pass, which leaves the range to the check in FindDialog::searchNow().
    w.size->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), w.size));
    w.dateOn = Named(new QCheckBox(QStringLiteral("&Date")), "dateOn");
    w.dateField = Named(new QComboBox, "dateField");
    w.dateField->addItems({QStringLiteral("Creation Date"), QStringLiteral("Last Accessed Date")});
    w.dateField->setCurrentIndex(1);
    w.from = MakePicker("from");
    w.to = MakePicker("to");
    w.conditionOn = Named(new QCheckBox(QStringLiteral("C&ondition")), "conditionOn");
    w.condition = Named(new QComboBox, "condition");
    // In FileCondition's order from Good on.
    for (FileCondition c : {FileCondition::Good, FileCondition::PartlyOverwritten,
                            FileCondition::Overwritten, FileCondition::Unknown})
        w.condition->addItem(QString::fromLatin1(ConditionText(c)), static_cast<int>(c));
    // Matches the unticked boxes, whose toggled signal has not fired yet.
    for (QWidget* off : std::initializer_list<QWidget*>{w.sizeRule, w.size, w.dateField, w.from,
                                                        w.to, w.condition})
        off->setEnabled(false);

    auto* findWhat = new QLabel(QStringLiteral("&Find what"));
    // Makes the label's Alt+F move the focus to the pattern.
    findWhat->setBuddy(w.pattern);
    auto* top = new QGridLayout;
    top->addWidget(findWhat, 0, 0);
    top->addWidget(w.pattern, 0, 1);
    top->addWidget(w.search, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("e.g. filename*.* or *.ext")), 1, 1);
    top->addWidget(w.cancel, 1, 2);
    top->addWidget(w.options, 2, 2);

    w.optionsPanel = Named(new QWidget, "optionsPanel");
    auto* grid = new QGridLayout(w.optionsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(w.matchCase, 0, 0);
    grid->addWidget(w.sizeOn, 1, 0);
    grid->addWidget(w.sizeRule, 1, 1);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(w.size);
    sizeRow->addWidget(new QLabel(QStringLiteral("KB")));
    grid->addLayout(sizeRow, 1, 2);
    grid->addWidget(w.dateOn, 2, 0);
    grid->addWidget(w.dateField, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("from")), 3, 0, Qt::AlignRight);
    grid->addWidget(w.from, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("to")), 4, 0, Qt::AlignRight);
    grid->addWidget(w.to, 4, 1);
    grid->addWidget(w.help, 4, 2);
    grid->addWidget(w.conditionOn, 5, 0);
    grid->addWidget(w.condition, 5, 1, 1, 2);
    // An explicit hide keeps the panel closed when the dialog is shown, and is the flag
    // toggleOptions() reads.
    w.optionsPanel->hide();

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addWidget(w.optionsPanel);
    // Takes up spare height, so the rows stay together at the top.
    layout->addStretch();
    return w;
}

}  // namespace rekovo
