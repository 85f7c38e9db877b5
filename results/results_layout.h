#pragma once
// The results window's widgets and where they sit; ResultsDialog gives them
// their behaviour. Each widget's object name is its member's name, by which
// tests reach it.

class QAbstractItemModel;
class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QTreeView;

namespace rekovo {

class HoverButton;
class StripedListView;

// The Name column's first width, and the least it is given.
inline constexpr int kNameColumnWidth = 150;
// "Show &Deleted" and "Show &All": not Alt+S, which is Save's.
extern const char* const kShowDeletedText;
extern const char* const kShowAllText;

struct ResultsWidgets {
    HoverButton* help;
    HoverButton* find;
    HoverButton* findNext;
    QCheckBox* streams;
    QPushButton* view;
    // Over the list when the scan's list is partial.
    QLabel* partialLine;
    QTreeView* tree;
    StripedListView* list;
    // Total files, folders and data, then the ticked ones.
    QLabel* totals[6];
    QPushButton* back;
    QPushButton* save;
    QPushButton* exit;
};

// Builds the widgets on `dialog`, the views showing the two models.
ResultsWidgets BuildResultsLayout(QDialog* dialog, QAbstractItemModel* treeModel,
                                  QAbstractItemModel* listModel);

}  // namespace rekovo
