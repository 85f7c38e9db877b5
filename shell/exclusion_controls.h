#pragma once
// The file types to leave out of a save, as both saving pages show them: the
// "ignore" box, the extension field and Add, View and Clear. Both pages work
// on the context's one list and flag.

#include <QWidget>

#include "output/excluded_type_entry.h"
#include "shell/qt_frontend.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QLabel;

namespace rekovo {

struct RecoveryContext;

class ExclusionControls : public QWidget {
    Q_OBJECT
public:
    ExclusionControls(RecoveryContext& ctx, ExclusionPage page, MessageBoxRunner boxes,
                      QWidget* parent = nullptr);

    QCheckBox* ignoreBox() const { return ignore_; }
    QLineEdit* extensionField() const { return extension_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* viewButton() const { return view_; }
    QPushButton* clearButton() const { return clear_; }

    // The "Excluded File Types" window, sorted; tests close it themselves.
    void viewList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableEntry(bool enabled);
    void ignoreClicked(bool checked);
    void extensionEdited(const QString& text);
    void checkLength();
    void addToList();
    void refocusField();
    void showError(const char* text, Icon icon);

    RecoveryContext& ctx_;
    ExclusionPage page_;
    MessageBoxRunner boxes_;
    QCheckBox* ignore_;
    QLineEdit* extension_;
    QLabel* hint_;
    QPushButton* add_;
    QPushButton* view_;
    QPushButton* clear_;
};

}  // namespace rekovo
