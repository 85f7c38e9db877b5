/*
 * Creates the drive page's widgets, arranges them and hands back plain pointers to them. The page
 * owns the widgets through Qt's parent links, so the returned struct can be copied and frees
 * nothing. No signals are connected here; the caller does that with the pointers. The picture
 * stands beside the heading, panel and tree, with the row of buttons below them.
 */
#include "shell/drive_page_layout.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/drive_tree.h"
#include "controls/hover_button.h"
#include "res/artwork.h"

namespace rekovo {

const char* const kSearchLostText = "&Search lost partitions";

namespace {

// Returns the widget with its own type, so that it can be created, named and stored in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The size is in pixels, not points, so it does not follow the screen's dots per inch. `weight` is
// on Qt's scale, where 400 is normal and 700 bold.
QFont PageFont(int pixels, int weight) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace

DrivePageWidgets BuildDrivePageLayout(QDialog* page) {
    // The members have no initial values, so a pointer added to the struct must be set here before
    // it is returned.
    DrivePageWidgets w;
    auto* picture = new QLabel(page);
    picture->setPixmap(ArtworkPixmap(QStringLiteral("sidebar.svg")));
    picture->setAlignment(Qt::AlignTop);
    // With its height ignored the picture does not keep the window from being made lower; it is
    // cut at the bottom, being aligned to the top.
    picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);

    auto* heading = new QLabel(QStringLiteral("Information"), page);
    heading->setFont(PageFont(22, 700));
    w.panel = Named(new QLabel(page), "panel");
    w.panel->setFont(PageFont(14, 400));
    w.panel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // A long image path must not widen the window.
    w.panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    w.panel->setMinimumWidth(kPanelMinimumWidth);
    w.panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    w.panel->setWordWrap(true);
    auto* treeLabel = new QLabel(QStringLiteral("Select Logical &Drive"), page);
    treeLabel->setFont(PageFont(14, 400));
    w.tree = Named(new DriveTree(page), "tree");
    // The label cannot take the focus itself; as its buddy the tree gets it on Alt+D.
    treeLabel->setBuddy(w.tree);

    w.help = Named(
        MakeHoverButton(ArtworkIcon(QStringLiteral("help.svg")), QStringLiteral("Help"), page),
        "help");
    w.openImage = Named(new QPushButton(QStringLiteral("&Open image…"), page), "openImage");
    w.recent = Named(new QToolButton(page), "recent");
    w.recent->setArrowType(Qt::DownArrow);
    w.recent->setToolTip(QStringLiteral("Recent images"));
    w.recent->setPopupMode(QToolButton::InstantPopup);
    // The button is the menu's parent because setMenu() does not take ownership.
    w.recentMenu = new QMenu(QStringLiteral("Recent images"), w.recent);
    w.recent->setMenu(w.recentMenu);
    // The letters after "&" on this page have to stay distinct, or a key would no longer press one
    // button directly.
    w.search = Named(new QPushButton(QString::fromUtf8(kSearchLostText), page), "search");
    w.refresh = Named(new QPushButton(QStringLiteral("&Refresh Drives"), page), "refresh");
    w.deepScan = Named(new QCheckBox(QStringLiteral("Dee&p scan"), page), "deepScan");
    w.deepScan->setToolTip(
        QStringLiteral("After the scan, look in the free space for folders whose entries are gone "
                       "and for files by their content"));
    w.next = Named(new QPushButton(QStringLiteral("&Next >"), page), "next");
    w.exit = Named(new QPushButton(QStringLiteral("&Exit"), page), "exit");
    w.next->setEnabled(false);
    // Push buttons in a dialog are auto-default, so one with the focus would take the Enter key;
    // with that off, Enter stays with Next.
    for (QPushButton* button : {w.openImage, w.search, w.refresh, w.exit})
        button->setAutoDefault(false);
    w.next->setDefault(true);

    auto* right = new QVBoxLayout;
    right->addWidget(heading);
    right->addWidget(w.panel);
    right->addWidget(treeLabel);
    // The tree has the stretch and the panel a fixed height, so extra window height goes to the
    // list of drives.
    right->addWidget(w.tree, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(w.help);
    buttons->addWidget(w.openImage);
    buttons->addWidget(w.recent);
    buttons->addStretch();
    buttons->addWidget(w.search);
    buttons->addWidget(w.refresh);
    buttons->addWidget(w.deepScan);
    buttons->addWidget(w.next);
    buttons->addWidget(w.exit);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    return w;
}

}  // namespace rekovo
