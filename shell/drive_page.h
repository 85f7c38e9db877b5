#pragma once
// The program's main window: the drive-selection page.

#include <QDialog>

namespace rekovo {

class DrivePage : public QDialog {
    Q_OBJECT
public:
    explicit DrivePage(QWidget* parent = nullptr);
};

}  // namespace rekovo
