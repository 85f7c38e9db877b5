#pragma once
// What a save left undone, for the user to read, copy or keep as a text
// file: shown at the end of a save instead of a success box.

#include <functional>

#include <QDialog>

#include "output/save_report.h"
#include "shell/qt_frontend.h"

class QPlainTextEdit;
class QPushButton;

namespace rekovo {

// True when the report holds more than a plain success: anything not saved,
// incomplete, left out or saved under another name.
bool ReportNeedsShowing(const SaveReport& report);

class SaveReportDialog : public QDialog {
    Q_OBJECT
public:
    // `chooseFile` names the text file for "Save as text..." ("" cancels);
    // tests pass their own.
    using FileChooser = std::function<QString(QWidget* owner)>;
    // `boxes` shows the error of a report that could not be written.
    explicit SaveReportDialog(const SaveReport& report, FileChooser chooseFile = {},
                              MessageBoxRunner boxes = ShowMessageBox, QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return text_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* saveButton() const { return save_; }
    // Writes the report into `path`; false when it could not.
    bool saveTo(const QString& path) const;

private:
    QPlainTextEdit* text_;
    QPushButton* copy_;
    QPushButton* save_;
    FileChooser chooseFile_;
    MessageBoxRunner boxes_;
};

}  // namespace rekovo
