#pragma once
// The drive page's widgets and where they sit; DrivePage gives them their
// behaviour. Each widget's object name is its member's name, by which tests
// reach it.

class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace rekovo {

class DriveTree;
class HoverButton;

extern const char* const kSearchLostText;  // "&Search lost partitions"
// Wide enough for the welcome text's lines as they were made.
inline constexpr int kPanelMinimumWidth = 400;

struct DrivePageWidgets {
    // The welcome text, or the marked drive's details.
    QLabel* panel;
    DriveTree* tree;
    HoverButton* help;
    QPushButton* openImage;
    QToolButton* recent;
    QMenu* recentMenu;
    QPushButton* search;
    QPushButton* refresh;
    // "Deep scan": the deep scan follows the scan.
    QCheckBox* deepScan;
    QPushButton* next;
    QPushButton* exit;
};

// Builds the widgets on `page`; Next starts off, as no drive is marked.
DrivePageWidgets BuildDrivePageLayout(QDialog* page);

}  // namespace rekovo
