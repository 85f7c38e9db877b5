#pragma once
// The find dialog: a name pattern, and on "Options>>" match case, a size
// bound in kilobytes and a date range. "&Search Now" checks the size and
// hands back the criteria.

#include <QDialog>

#include "browse/find.h"
#include "shell/qt_frontend.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace rekovo {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    // `boxes` shows the refusal of a size out of range.
    explicit FindDialog(MessageBoxRunner boxes = ShowMessageBox, QWidget* parent = nullptr);
    // The criteria of the last "&Search Now".
    const FindCriteria& criteria() const { return criteria_; }

    QLineEdit* patternEdit() const { return pattern_; }
    QPushButton* searchButton() const { return search_; }
    QCheckBox* sizeCheck() const { return sizeOn_; }
    QComboBox* sizeRuleList() const { return sizeRule_; }
    QLineEdit* sizeEdit() const { return size_; }
    QCheckBox* dateCheck() const { return dateOn_; }
    QDateEdit* fromPicker() const { return from_; }
    QDateEdit* toPicker() const { return to_; }
    QCheckBox* conditionCheck() const { return conditionOn_; }
    QComboBox* conditionList() const { return condition_; }

private:
    void toggleOptions();
    void searchNow();
    QDateEdit* makePicker();

    QLineEdit* pattern_;
    QPushButton* search_;
    QPushButton* options_;
    QCheckBox* matchCase_;
    QCheckBox* sizeOn_;
    QComboBox* sizeRule_;
    QLineEdit* size_;
    QCheckBox* dateOn_;
    QComboBox* dateField_;
    QDateEdit* from_;
    QDateEdit* to_;
    QCheckBox* conditionOn_;
    QComboBox* condition_;
    QWidget* optionsPanel_;
    FindCriteria criteria_;
    MessageBoxRunner boxes_;
};

}  // namespace rekovo
