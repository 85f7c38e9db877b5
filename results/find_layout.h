#pragma once
// The find dialog's widgets and where they sit; FindDialog gives them their
// behaviour. Each widget's object name is its member's name, by which tests
// reach it.

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

namespace rekovo {

struct FindWidgets {
    QLineEdit* pattern;
    QPushButton* search;
    QPushButton* cancel;
    QPushButton* options;
    QPushButton* help;
    // Shown by "Options>>".
    QWidget* optionsPanel;
    QCheckBox* matchCase;
    QCheckBox* sizeOn;
    QComboBox* sizeRule;
    QLineEdit* size;
    QCheckBox* dateOn;
    QComboBox* dateField;
    QDateEdit* from;
    QDateEdit* to;
    QCheckBox* conditionOn;
    QComboBox* condition;
};

// Builds the widgets on `dialog` in their starting state: options hidden,
// the optional criteria off.
FindWidgets BuildFindLayout(QDialog* dialog);

}  // namespace rekovo
