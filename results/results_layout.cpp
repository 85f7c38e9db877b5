/*
 * Creates the widgets of a results window and returns raw pointers to them in a ResultsWidgets.
 * The helpers make one kind of widget each; BuildResultsLayout calls them and stacks the results
 * from top to bottom: banner, tool row, partial-list line, tree beside list, totals, buttons.
 * Widgets are made without a parent and get one when the dialog's layout takes them in, so the
 * dialog ends up owning them. No signals are connected here.
 */
#include "results/results_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "browse/totals_text.h"
#include "controls/banner.h"
#include "controls/hover_button.h"
#include "controls/striped_list.h"
#include "engine/context/recovery_context.h"
#include "res/artwork.h"
#include "results/item_images.h"

namespace rekovo {

const char* const kShowDeletedText = "Show &Deleted";
const char* const kShowAllText = "Show &All";

namespace {

// Hands the widget back with its own type, so that creating and naming it fit in one expression.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton* MakeButton(const QString& text, QStyle::StandardPixmap icon, const char* name) {
    auto* button = Named(new QPushButton(QApplication::style()->standardIcon(icon), text), name);
    // Push buttons in a QDialog are auto-default, so without this Enter could click one of them
    // while another widget has the focus.
    button->setAutoDefault(false);
    button->setIconSize(QSize(24, 24));
    return button;
}

QTreeView* MakeTree(QAbstractItemModel* model) {
    auto* tree = Named(new QTreeView, "tree");
    tree->setModel(model);
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(ItemImages::kImageSize, ItemImages::kImageSize));
    // Lets the view take one row's height for all rows instead of measuring each; it holds only
    // while the rows really are equally high.
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(true);
    return tree;
}

StripedListView* MakeList(QAbstractItemModel* model) {
    auto* list = Named(new StripedListView, "list");
    list->setModel(model);
    list->setIconSize(QSize(ItemImages::kImageSize, ItemImages::kImageSize));
    list->setEmptyText(QStringLiteral("No item to display in this view"));
    // Widths come after setModel, because a header has no sections to resize until a model
    // supplies the columns.
    list->setColumnWidth(0, kNameColumnWidth);
    list->setColumnWidth(1, 122);
    list->setColumnWidth(2, 100);
    list->setColumnWidth(3, 100);
    list->setColumnWidth(4, 140);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    // A stretched last section would ignore the width set for it.
    list->header()->setStretchLastSection(false);
    // Long names keep both ends, where names in one folder differ most (the
    // whole name is in the tip).
    list->setTextElideMode(Qt::ElideMiddle);
    return list;
}

// The totals in two columns; the first is as wide as its largest numbers
// need, so the second stays put as the numbers grow.
QGridLayout* MakeTotals(QLabel* (&totals)[6]) {
    // The array comes in by reference, so the labels made here land directly in the caller's
    // ResultsWidgets.
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        totals[i] = new QLabel;
        totals[i]->setObjectName(QStringLiteral("totals%1").arg(i));
        // Fills one column after the other: 0 to 2 go down column 0 and 3 to 5 down column 1, so
        // label 4 sits in row 1, column 1.
        grid->addWidget(totals[i], i % 3, i / 3);
    }
    const QFontMetrics metrics = totals[0]->fontMetrics();
    // A throwaway context holding very large numbers: TotalsText formats the sample lines itself,
    // so the measured width follows its wording.
    RecoveryContext largest;
    largest.totalFileCount = largest.totalFolderCount = UINT32_MAX;
    // 1023 GiB, just below 1 TiB.
    largest.totalBytes = 1023ull << 30;
    const TotalsLines widest = TotalsText(largest);
    int width = 0;
    for (const std::string* line : {&widest.totalFiles, &widest.totalFolders, &widest.totalData})
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(*line)));
    // The extra average character is the gap between the two columns.
    grid->setColumnMinimumWidth(0, width + metrics.averageCharWidth());
    // Column 2 is empty and alone has a stretch, so it takes the spare width and keeps the totals
    // together at the left.
    grid->setColumnStretch(2, 1);
    return grid;
}

}  // namespace

ResultsWidgets BuildResultsLayout(QDialog* dialog, QAbstractItemModel* treeModel,
                                  QAbstractItemModel* listModel) {
    ResultsWidgets w;
    w.tree = MakeTree(treeModel);
    w.list = MakeList(listModel);
    auto* splitter = new QSplitter;
    splitter->addWidget(w.tree);
    splitter->addWidget(w.list);
    // Width gained by resizing is shared one part to the tree and two to the list.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    const QStyle* style = QApplication::style();
    w.help = Named(MakeHoverButton(ArtworkIcon(QStringLiteral("help.svg")), QStringLiteral("Help")),
                   "help");
    w.find = Named(MakeHoverButton(style->standardIcon(QStyle::SP_FileDialogContentsView),
                                   QStringLiteral("Find (Ctrl + F)")),
                   "find");
    w.findNext = Named(MakeHoverButton(style->standardIcon(QStyle::SP_ArrowForward),
                                       QStringLiteral("Find Next (F3)")),
                       "findNext");
    w.view = Named(new QPushButton(QString::fromUtf8(kShowDeletedText)), "view");
    // This button has no icon and bypasses MakeButton, so auto-default must be switched off here
    // too.
    w.view->setAutoDefault(false);
    w.streams = Named(new QCheckBox(QStringLiteral("Show alternate data streams")), "streams");
    w.back = MakeButton(QStringLiteral("&Back"), QStyle::SP_ArrowBack, "back");
    w.save = MakeButton(QStringLiteral("&Save "), QStyle::SP_DialogSaveButton, "save");
    w.exit = MakeButton(QStringLiteral("&Exit"), QStyle::SP_DialogCloseButton, "exit");

    auto* tools = new QHBoxLayout;
    tools->addWidget(w.help);
    tools->addWidget(w.find);
    tools->addWidget(w.findNext);
    tools->addStretch();
    tools->addWidget(w.streams);
    tools->addWidget(w.view);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(w.back);
    bottom->addWidget(w.save);
    bottom->addWidget(w.exit);

    w.partialLine = Named(new QLabel, "partialLine");
    w.partialLine->setWordWrap(true);
    w.partialLine->setStyleSheet(QStringLiteral("color: #c00000;"));

    // Makes this the dialog's own layout; what is added below, directly or through the nested
    // rows, becomes the dialog's child.
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(MakeBanner());
    layout->addLayout(tools);
    layout->addWidget(w.partialLine);
    // The only row with a stretch factor, so extra height goes to the tree and list.
    layout->addWidget(splitter, 1);
    layout->addLayout(MakeTotals(w.totals));
    layout->addLayout(bottom);
    return w;
}

}  // namespace rekovo
