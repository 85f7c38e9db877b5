#pragma once
// Stands in for the results window until it is built: how many items the scan
// found, and Back to the drive page.

#include <QDialog>

class QLabel;

namespace rekovo {

struct RecoveryContext;

class ResultsPlaceholder : public QDialog {
    Q_OBJECT
public:
    // Ends with Back (to the drive page) or closed (the program ends).
    enum Result { Closed = QDialog::Rejected, Back = QDialog::Accepted };

    explicit ResultsPlaceholder(const RecoveryContext& ctx, QWidget* parent = nullptr);
    QLabel* summary() const { return summary_; }

private:
    QLabel* summary_;
};

}  // namespace rekovo
