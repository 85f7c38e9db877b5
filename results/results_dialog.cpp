#include "results/results_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/check_image_delegate.h"
#include "controls/hover_button.h"
#include "controls/striped_list.h"
#include "engine/context/recovery_context.h"
#include "engine/listing_facts.h"
#include "engine/item_node.h"
#include "browse/totals_text.h"
#include "results/find_dialog.h"
#include "results/folder_tree_model.h"
#include "results/item_list_model.h"
#include "res/artwork.h"
#include "help/help.h"
#include "settings/settings.h"

namespace rekovo {
namespace {

const QString kHelpTopic = QLatin1String(kHelpResults);
const QString kTickHint =
    QStringLiteral("Check the files/folders that you want\nto recover and click \"Save\" button");
const QString kNotFound = QStringLiteral("Search item not found");
constexpr int kNameWidth = 150;
const QString kExitQuestion =
    QStringLiteral("Do you want to exit?\nWhat the scan found will be lost.");

// Three pictures side by side for a hover button: normal, hover, pressed.
QPixmap HoverStrip(const QIcon& picture) {
    const int side = 28;
    QPixmap icon = picture.pixmap(20, 20);
    QPixmap strip(side * 3, side);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor backs[] = {Qt::transparent, QColor(200, 215, 240), QColor(160, 180, 220)};
    for (int i = 0; i < 3; ++i) {
        QRectF cell(i * side + 0.5, 0.5, side - 1, side - 1);
        painter.setPen(i == 0 ? Qt::NoPen : QPen(QColor(90, 120, 180)));
        painter.setBrush(backs[i]);
        painter.drawRoundedRect(cell, 4, 4);
        int shift = i == 2 ? 1 : 0;
        painter.drawPixmap(i * side + 4 + shift, 4 + shift, icon);
    }
    return strip;
}

HoverButton* MakeHoverButton(const QIcon& picture, const QString& tip) {
    auto* button = new HoverButton;
    button->setPicture(HoverStrip(picture));
    button->setToolTip(tip);
    return button;
}

QPushButton* MakeButton(const QString& text, QStyle::StandardPixmap icon) {
    auto* button = new QPushButton(QApplication::style()->standardIcon(icon), text);
    button->setAutoDefault(false);
    button->setIconSize(QSize(24, 24));
    return button;
}

// The views' tick boxes show the program's own tick marks.
CheckImageDelegate::CheckImages TickImagesOf(ItemImages& images) {
    return [&images](Qt::CheckState state, qreal ratio) { return images.tickImage(state, ratio); };
}

}  // namespace

ResultsDialog::ResultsDialog(RecoveryContext& ctx, MessageBoxRunner boxes, TickHint tickHint, QWidget* parent)
    : QDialog(parent), ctx_(ctx), ticks_(ctx), boxes_(std::move(boxes)) {
    treeModel_ = new FolderTreeModel(ctx_, ticks_, images_, this);
    listModel_ = new ItemListModel(ctx_, ticks_, images_, this);
    buildControls();
    ForgetFound(ctx_);
    fillTree(ViewMode::AllItems);
    findNext_->setEnabled(false);
    if (tickHint == TickHint::Show) {
        QTimer::singleShot(0, this, [this] {
            auto* hint = new QMessageBox(QMessageBox::Information, QStringLiteral("Information"),
                                         kTickHint, QMessageBox::Ok, this);
            hint->setAttribute(Qt::WA_DeleteOnClose);
            hint->setWindowModality(Qt::NonModal);
            hint->show();
        });
    }
}

// The views outlive the models' data (the base class hides them later), so
// they let go of the models first.
ResultsDialog::~ResultsDialog() {
    tree_->setModel(nullptr);
    list_->setModel(nullptr);
}

void ResultsDialog::buildControls() {
    setWindowTitle(QStringLiteral("Vantrel Rekovo"));
    setSizeGripEnabled(true);

    auto* banner = new QLabel;
    banner->setPixmap(ArtworkPixmap(QStringLiteral("banner.svg")));
    banner->setScaledContents(false);

    tree_ = new QTreeView;
    tree_->setModel(treeModel_);
    tree_->setHeaderHidden(true);
    auto* treeTicks = new CheckImageDelegate(tree_);
    treeTicks->setCheckImages(TickImagesOf(images_));
    tree_->setItemDelegate(treeTicks);
    tree_->setIconSize(QSize(ItemImages::kImageSize, ItemImages::kImageSize));
    // Repainting every folder ever gathered costs the tree view a search per
    // row; the closed ones are read again when they open.
    treeModel_->setMarksFilter([this](const QModelIndex& parent) { return tree_->isExpanded(parent); });
    tree_->setUniformRowHeights(true);
    tree_->setExpandsOnDoubleClick(true);
    tree_->installEventFilter(this);

    list_ = new StripedListView;
    list_->setModel(listModel_);
    list_->rowDelegate()->setCheckImages(TickImagesOf(images_));
    list_->setIconSize(QSize(ItemImages::kImageSize, ItemImages::kImageSize));
    list_->setEmptyText(QStringLiteral("No item to display in this view"));
    list_->setColumnWidth(0, kNameWidth);
    list_->setColumnWidth(1, 122);
    list_->setColumnWidth(2, 100);
    list_->setColumnWidth(3, 100);
    list_->setColumnWidth(4, 140);
    list_->header()->setSectionsClickable(true);
    list_->header()->setSortIndicatorShown(false);
    list_->header()->setStretchLastSection(false);
    // Long names keep both ends, where names in one folder differ most (the
    // whole name is in the tip).
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);

    auto* splitter = new QSplitter;
    splitter->addWidget(tree_);
    splitter->addWidget(list_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    auto* totals = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        totals_[i] = new QLabel;
        totals->addWidget(totals_[i], i % 3, i / 3);
    }

    const QStyle* style = QApplication::style();
    help_ = MakeHoverButton(ArtworkIcon(QStringLiteral("help.svg")), QStringLiteral("Help"));
    find_ = MakeHoverButton(style->standardIcon(QStyle::SP_FileDialogContentsView),
                            QStringLiteral("Find (Ctrl + F)"));
    findNext_ =
        MakeHoverButton(style->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Find Next (F3)"));
    viewButton_ = new QPushButton(QStringLiteral("&Show Deleted"));
    viewButton_->setAutoDefault(false);
    streamsBox_ = new QCheckBox(QStringLiteral("Show alternate data streams"));
    back_ = MakeButton(QStringLiteral("&Back"), QStyle::SP_ArrowBack);
    save_ = MakeButton(QStringLiteral("&Save "), QStyle::SP_DialogSaveButton);
    exit_ = MakeButton(QStringLiteral("&Exit"), QStyle::SP_DialogCloseButton);

    auto* tools = new QHBoxLayout;
    tools->addWidget(help_);
    tools->addWidget(find_);
    tools->addWidget(findNext_);
    tools->addStretch();
    tools->addWidget(streamsBox_);
    tools->addWidget(viewButton_);

    totals->setColumnStretch(2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(back_);
    bottom->addWidget(save_);
    bottom->addWidget(exit_);

    // A list known to be partial says so above it.
    QStringList notes;
    for (const std::string& note : ScanNotes(ctx_.scanFacts)) notes << QString::fromStdString(note);
    partialLine_ = new QLabel(notes.join(QLatin1Char('\n')));
    partialLine_->setWordWrap(true);
    partialLine_->setStyleSheet(QStringLiteral("color: #c00000;"));
    partialLine_->setVisible(!notes.isEmpty());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(tools);
    layout->addWidget(partialLine_);
    layout->addWidget(splitter, 1);
    layout->addLayout(totals);
    layout->addLayout(bottom);
    resize(650, 500);
    RememberWindowSize(this, QStringLiteral("results"));

    connect(tree_, &QTreeView::clicked, this, &ResultsDialog::makeCurrent);
    // A model that ticked shows its own marks anew; the other one and the totals follow here.
    connect(treeModel_, &FolderTreeModel::ticksChanged, this, [this] {
        listModel_->marksChanged();
        showTotals();
    });
    connect(listModel_, &ItemListModel::ticksChanged, this, [this] {
        treeModel_->marksChanged();
        showTotals();
    });
    // A file previews from anywhere on its row; a folder opens from its image.
    connect(list_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        ItemNode* row = listModel_->nodeAt(index.row());
        if (row && !row->isFolder()) startPreview(row);
    });
    connect(list_->rowDelegate(), &CheckImageDelegate::decorationDoubleClicked, this,
            [this](const QModelIndex& index) {
                ItemNode* row = listModel_->nodeAt(index.row());
                if (!row || !row->isFolder() || index.column() != 0) return;
                fillList(row);
                openChildFolder(row);
            });
    connect(list_->header(), &QHeaderView::sectionClicked, this, &ResultsDialog::sortByColumn);
    connect(list_->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column != 0) fitNameColumn();
    });
    connect(viewButton_, &QPushButton::clicked, this, &ResultsDialog::switchView);
    connect(streamsBox_, &QCheckBox::toggled, listModel_, &ItemListModel::setShowStreams);
    connect(find_, &HoverButton::clicked, this, &ResultsDialog::find);
    connect(findNext_, &HoverButton::clicked, this, &ResultsDialog::findNext);
    connect(help_, &HoverButton::clicked, this, [this] { ShowHelpTopic(this, kHelpTopic); });
    connect(back_, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::Back;
        done(QDialog::Rejected);
    });
    connect(save_, &QPushButton::clicked, this, &ResultsDialog::saveRequested);
    connect(exit_, &QPushButton::clicked, this, &ResultsDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            &ResultsDialog::find);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            &ResultsDialog::findNext);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { ShowHelpTopic(this, kHelpTopic); });
}

ResultsDialog::Outcome ResultsDialog::run() {
    outcome_ = Outcome::Exit;
    exec();
    return outcome_;
}

void ResultsDialog::acceptSave() {
    outcome_ = Outcome::Save;
    done(QDialog::Accepted);
}

// Exit, Esc and the close box all end here; the found items go with the
// window, so a slip of the finger must not cost the whole scan.
void ResultsDialog::reject() {
    if (boxes_(this, kExitQuestion, QStringLiteral("Confirm"), Icon::Question, Buttons::YesNo) !=
        Answer::Yes)
        return;
    outcome_ = Outcome::Exit;
    QDialog::reject();
}

QString ResultsDialog::totalsLine(int line) const {
    return line >= 0 && line < 6 ? totals_[line]->text() : QString();
}

void ResultsDialog::fillTree(ViewMode view) {
    ticks_.fill(view);
    treeModel_->reset();
    QModelIndex root = treeModel_->rootIndex();
    fillList(ctx_.rootItem);
    tree_->expand(root);
    tree_->setCurrentIndex(root);
    updateTotals();
    save_->setEnabled(ticks_.saveEnabled());
}

void ResultsDialog::fillList(ItemNode* folder) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ticks_.setListedFolder(folder);
    listModel_->setFolder(folder);
    list_->header()->setSortIndicatorShown(false);
    QApplication::restoreOverrideCursor();
}

// Name takes the room the other columns leave, and never less than its
// first width (the list scrolls sideways then).
void ResultsDialog::fitNameColumn() {
    const QHeaderView* header = list_->header();
    int others = 0;
    for (int column = 1; column < kListColumnCount; ++column) others += header->sectionSize(column);
    list_->setColumnWidth(0, std::max(kNameWidth, list_->viewport()->width() - others));
}

void ResultsDialog::makeCurrent(const QModelIndex& treeIndex) {
    if (!treeIndex.isValid()) return;
    tree_->setCurrentIndex(treeIndex);
    fillList(FolderTreeModel::nodeOf(treeIndex));
}

void ResultsDialog::showFolder(ItemNode* folder) {
    QModelIndex index = treeModel_->indexOf(folder);
    if (!index.isValid()) return;
    for (QModelIndex up = index; up.isValid(); up = up.parent()) tree_->expand(up);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

void ResultsDialog::openChildFolder(ItemNode* folder) {
    QModelIndex former = tree_->currentIndex();
    QModelIndex index = treeModel_->indexOf(folder);
    if (!index.isValid() || index.parent() != former) return;
    tree_->setCurrentIndex(index);
    tree_->setFocus();
    for (QModelIndex up = index; up.isValid(); up = up.parent()) tree_->expand(up);
    tree_->scrollTo(index);
}

void ResultsDialog::toggleRow(ItemNode* row, TickRule rule) {
    if (!row) return;
    ticks_.toggleListRow(row, rule);
    afterTickChange();
}

void ResultsDialog::toggleTreeItem(ItemNode* folder, TickRule rule) {
    if (!folder) return;
    ticks_.toggleTreeItem(folder, rule);
    afterTickChange();
}

void ResultsDialog::afterTickChange() {
    treeModel_->marksChanged();
    listModel_->marksChanged();
    showTotals();
}

void ResultsDialog::showTotals() {
    updateTotals();
    save_->setEnabled(ticks_.saveEnabled());
}

void ResultsDialog::updateTotals() {
    TotalsLines lines = TotalsText(ctx_);
    const std::string* texts[] = {&lines.totalFiles,  &lines.totalFolders,  &lines.totalData,
                                  &lines.tickedFiles, &lines.tickedFolders, &lines.tickedData};
    for (int i = 0; i < 6; ++i) totals_[i]->setText(QString::fromStdString(*texts[i]));
}

void ResultsDialog::switchView() {
    bool toDeleted = ticks_.view() == ViewMode::AllItems;
    viewButton_->setText(toDeleted ? QStringLiteral("&Show All") : QStringLiteral("&Show Deleted"));
    ForgetFound(ctx_);
    findNext_->setEnabled(false);
    fillTree(toDeleted ? ViewMode::DeletedOnly : ViewMode::AllItems);
}

// The same column flips the direction; another column starts ascending.
void ResultsDialog::sortByColumn(int column) {
    if (column < 0 || column >= kListColumnCount) return;
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;
    Qt::SortOrder order = sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder;
    listModel_->sort(column, order);
    list_->header()->setSortIndicator(column, order);
    list_->header()->setSortIndicatorShown(true);
}

void ResultsDialog::find() {
    FindDialog dialog(boxes_, this);
    if (dialog.exec() != QDialog::Accepted) {
        highlight(nullptr);
        findNext_->setEnabled(false);
        list_->viewport()->update();
        return;
    }
    runSearch(dialog.criteria());
}

void ResultsDialog::runSearch(const FindCriteria& criteria) {
    criteria_ = criteria;
    ForgetFound(ctx_);
    if (ItemNode* hit = FindNextItem(ctx_, criteria_, ticks_.view())) {
        showHit(hit);
        findNext_->setEnabled(true);
    } else {
        noHit();
    }
}

void ResultsDialog::findNext() {
    if (!findNext_->isEnabled()) return;
    if (ItemNode* hit = FindNextItem(ctx_, criteria_, ticks_.view()))
        showHit(hit);
    else
        noHit();
}

void ResultsDialog::highlight(const ItemNode* hit) {
    findHit_ = hit;
    listModel_->setHighlightedItem(hit);
}

void ResultsDialog::showHit(ItemNode* hit) {
    highlight(hit);
    showFolder(hit->parent);
    fillList(hit->parent);
    int row = listModel_->rowOf(hit);
    if (row >= 0) list_->scrollTo(listModel_->index(row, 0), QAbstractItemView::PositionAtCenter);
    list_->viewport()->update();
}

void ResultsDialog::noHit() {
    highlight(nullptr);
    findNext_->setEnabled(false);
    list_->viewport()->update();
    boxes_(this, kNotFound, QStringLiteral("Information"), Icon::Information, Buttons::Ok);
}

void ResultsDialog::startPreview(ItemNode* file) {
    if (previewOpen()) return;
    emit previewRequested(file);
}

void ResultsDialog::showRowMenu(ItemNode* row, const QPoint& globalPos) {
    QMenu menu(this);
    if (!row->isFolder()) {
        QAction* preview = menu.addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                          QStringLiteral("&Preview"));
        preview->setEnabled(!previewOpen());
        connect(preview, &QAction::triggered, this, [this, row] { startPreview(row); });
    }
    QAction* select = menu.addAction(row->ticked ? QStringLiteral("&Deselect Item")
                                                 : QStringLiteral("&Select Item"));
    connect(select, &QAction::triggered, this, [this, row] { toggleRow(row, TickRule::AllItems); });
    menu.exec(globalPos);
}

ItemNode* ResultsDialog::selectedRow() const {
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : listModel_->nodeAt(rows.first().row());
}

void ResultsDialog::enterPressed() { makeCurrent(tree_->currentIndex()); }

bool ResultsDialog::listContextMenu(QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return false;
    auto* menu = static_cast<QContextMenuEvent*>(event);
    if (menu->reason() != QContextMenuEvent::Mouse) return false;
    QModelIndex index = list_->indexAt(menu->pos());
    if (ItemNode* row = listModel_->nodeAt(index.row()); index.isValid() && row)
        showRowMenu(row, menu->globalPos());
    return true;
}

bool ResultsDialog::treeKey(QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Space: {
        ItemNode* node = FolderTreeModel::nodeOf(tree_->currentIndex());
        if (node && node != ctx_.rootItem) toggleTreeItem(node, TickRule::AllItems);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: enterPressed(); return true;
    default: return false;
    }
}

bool ResultsDialog::listKey(QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Space: toggleRow(selectedRow(), ClickRule(ticks_.view())); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: enterPressed(); return true;
    default: return false;
    }
}

bool ResultsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::Resize) fitNameColumn();
        return listContextMenu(event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == tree_) return treeKey(key);
        if (watched == list_) return listKey(key);
    }
    if (watched == list_ && event->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        ItemNode* row = selectedRow();
        if (menu->reason() == QContextMenuEvent::Keyboard && row) {
            QRect rect = list_->visualRect(listModel_->index(listModel_->rowOf(row), 0));
            showRowMenu(row, list_->viewport()->mapToGlobal(rect.bottomLeft()));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace rekovo
