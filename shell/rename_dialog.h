#pragma once
// The question asked when a saved item's name is taken in its folder:
// a new name (at most 40 characters, the old extension kept), Skip, Skip All
// or Rename All.

#include <QDialog>

#include "frontend/frontend.h"
#include "shell/qt_frontend.h"

class QLineEdit;
class QPushButton;

namespace rekovo {

class BoldLabel;

class RenameDialog : public QDialog {
    Q_OBJECT
public:
    RenameDialog(const QString& conflictName, MessageBoxRunner boxes = ShowMessageBox,
                 QWidget* parent = nullptr);

    // The button the user pressed; Skip when the window was closed otherwise.
    RenameAnswer answer() const { return answer_; }

    BoldLabel* header() const { return header_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* skipAllButton() const { return skipAll_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* renameAllButton() const { return renameAll_; }

private:
    void nameEdited(const QString& text);
    // Ends the window with an answer that needs no name.
    void answerWith(RenameAnswer::Kind kind);

    QString conflictName_;
    MessageBoxRunner boxes_;
    RenameAnswer answer_;
    BoldLabel* header_;
    QLineEdit* name_;
    QPushButton* skip_;
    QPushButton* skipAll_;
    QPushButton* rename_;
    QPushButton* renameAll_;
};

}  // namespace rekovo
