#pragma once
// The find dialog: a name pattern, and on "Options>>" match case, a size
// bound in kilobytes and a date range. "&Search Now" checks the size and
// hands back the criteria.

#include <QDialog>

#include "browse/find.h"
#include "results/find_layout.h"

namespace rekovo {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);
    // The criteria of the last "&Search Now".
    const FindCriteria& criteria() const { return criteria_; }

private:
    void toggleOptions();
    void searchNow();

    FindWidgets ui_;
    FindCriteria criteria_;
};

}  // namespace rekovo
