#pragma once
// The find dialog: a name pattern, and on "Options>>" match case, a size
// bound in kilobytes and a date range. "&Search Now" checks the size and
// hands back the criteria.

#include <QDialog>

#include "browse/find.h"
#include "results/find_layout.h"
#include "shell/qt_frontend.h"

namespace rekovo {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    // `boxes` shows the refusal of a size out of range.
    explicit FindDialog(MessageBoxRunner boxes = ShowMessageBox, QWidget* parent = nullptr);
    // The criteria of the last "&Search Now".
    const FindCriteria& criteria() const { return criteria_; }

private:
    void toggleOptions();
    void searchNow();

    FindWidgets ui_;
    FindCriteria criteria_;
    MessageBoxRunner boxes_;
};

}  // namespace rekovo
