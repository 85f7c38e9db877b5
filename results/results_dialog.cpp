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

#include "browse/totals_text.h"
#include "controls/check_image_delegate.h"
#include "controls/hover_button.h"
#include "controls/striped_list.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/listing_facts.h"
#include "help/help.h"
#include "res/artwork.h"
#include "results/find_dialog.h"
#include "results/folder_tree_model.h"
#include "results/item_list_model.h"
#include "results/results_layout.h"
#include "settings/settings.h"

namespace rekovo {
namespace {

const QString kHelpTopic = QLatin1String(kHelpResults);
const QString kTickHint =
    QStringLiteral("Check the files/folders that you want\nto recover and click \"Save\" button");
const QString kNotFound = QStringLiteral("Search item not found");
const QString kExitQuestion =
    QStringLiteral("Do you want to exit?\nWhat the scan found will be lost.");

// The views' tick boxes show the program's own tick marks.
CheckImageDelegate::CheckImages TickImagesOf(ItemImages& images) {
    return [&images](Qt::CheckState state, qreal ratio) { return images.tickImage(state, ratio); };
}

}  // namespace

ResultsDialog::ResultsDialog(RecoveryContext& ctx, MessageBoxRunner boxes, TickHint tickHint,
                             QWidget* parent)
    : QDialog(parent), ctx_(ctx), ticks_(ctx), boxes_(std::move(boxes)) {
    treeModel_ = new FolderTreeModel(ctx_, ticks_, images_, this);
    listModel_ = new ItemListModel(ctx_, ticks_, images_, this);
    buildControls();
    ForgetFound(ctx_);
    fillTree(ViewMode::AllItems);
    ui_.findNext->setEnabled(false);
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
    ui_.tree->setModel(nullptr);
    ui_.list->setModel(nullptr);
}

void ResultsDialog::buildControls() {
    setWindowTitle(QStringLiteral("Vantrel Rekovo"));
    setSizeGripEnabled(true);

    ui_ = BuildResultsLayout(this, treeModel_, listModel_);
    auto* treeTicks = new CheckImageDelegate(ui_.tree);
    treeTicks->setCheckImages(TickImagesOf(images_));
    ui_.tree->setItemDelegate(treeTicks);
    // Repainting every folder ever gathered costs the tree view a search per
    // row; the closed ones are read again when they open.
    treeModel_->setMarksFilter(
        [this](const QModelIndex& parent) { return ui_.tree->isExpanded(parent); });
    ui_.tree->installEventFilter(this);
    ui_.list->rowDelegate()->setCheckImages(TickImagesOf(images_));
    ui_.list->viewport()->installEventFilter(this);
    ui_.list->installEventFilter(this);

    // A list known to be partial says so above it.
    QStringList notes;
    for (const std::string& note : ScanNotes(ctx_.scanFacts)) notes << QString::fromStdString(note);
    ui_.partialLine->setText(notes.join(QLatin1Char('\n')));
    ui_.partialLine->setVisible(!notes.isEmpty());
    resize(650, 500);
    RememberWindowSize(this, QStringLiteral("results"));

    connect(ui_.tree, &QTreeView::clicked, this, &ResultsDialog::makeCurrent);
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
    connect(ui_.list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        ItemNode* row = listModel_->nodeAt(index.row());
        if (row && !row->isFolder()) startPreview(row);
    });
    connect(ui_.list->rowDelegate(), &CheckImageDelegate::decorationDoubleClicked, this,
            [this](const QModelIndex& index) {
                ItemNode* row = listModel_->nodeAt(index.row());
                if (!row || !row->isFolder() || index.column() != 0) return;
                fillList(row);
                openChildFolder(row);
            });
    connect(ui_.list->header(), &QHeaderView::sectionClicked, this, &ResultsDialog::sortByColumn);
    connect(ui_.list->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column != 0) fitNameColumn();
    });
    connect(ui_.view, &QPushButton::clicked, this, &ResultsDialog::switchView);
    connect(ui_.streams, &QCheckBox::toggled, listModel_, &ItemListModel::setShowStreams);
    connect(ui_.find, &HoverButton::clicked, this, &ResultsDialog::find);
    connect(ui_.findNext, &HoverButton::clicked, this, &ResultsDialog::findNext);
    connect(ui_.help, &HoverButton::clicked, this, [this] { ShowHelpTopic(this, kHelpTopic); });
    connect(ui_.back, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::Back;
        done(QDialog::Rejected);
    });
    connect(ui_.save, &QPushButton::clicked, this, &ResultsDialog::saveRequested);
    connect(ui_.exit, &QPushButton::clicked, this, &ResultsDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            &ResultsDialog::find);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            &ResultsDialog::findNext);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { ShowHelpTopic(this, kHelpTopic); });
}

ResultsDialog::Outcome ResultsDialog::run() {
    // Set afresh for each run, so a close that sets no outcome of its own counts as Exit.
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
    // Returning without the base call keeps the window open. This holds for the close box too,
    // because QDialog's close event goes through reject() and is ignored while the dialog is still
    // visible.
    if (boxes_(this, kExitQuestion, QStringLiteral("Confirm"), Icon::Question, Buttons::YesNo) !=
        Answer::Yes)
        return;
    outcome_ = Outcome::Exit;
    QDialog::reject();
}

QString ResultsDialog::totalsLine(int line) const {
    return line >= 0 && line < 6 ? ui_.totals[line]->text() : QString();
}

void ResultsDialog::fillTree(ViewMode view) {
    ticks_.fill(view);
    treeModel_->reset();
    QModelIndex root = treeModel_->rootIndex();
    fillList(ctx_.rootItem);
    ui_.tree->expand(root);
    ui_.tree->setCurrentIndex(root);
    updateTotals();
    ui_.save->setEnabled(ticks_.saveEnabled());
}

void ResultsDialog::fillList(ItemNode* folder) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ticks_.setListedFolder(folder);
    listModel_->setFolder(folder);
    ui_.list->header()->setSortIndicatorShown(false);
    QApplication::restoreOverrideCursor();
}

// Name takes the room the other columns leave, and never less than its
// first width (the list scrolls sideways then).
void ResultsDialog::fitNameColumn() {
    const QHeaderView* header = ui_.list->header();
    int others = 0;
    for (int column = 1; column < kListColumnCount; ++column) others += header->sectionSize(column);
    ui_.list->setColumnWidth(0, std::max(kNameColumnWidth, ui_.list->viewport()->width() - others));
}

void ResultsDialog::makeCurrent(const QModelIndex& treeIndex) {
    if (!treeIndex.isValid()) return;
    ui_.tree->setCurrentIndex(treeIndex);
    fillList(FolderTreeModel::nodeOf(treeIndex));
}

void ResultsDialog::showFolder(ItemNode* folder) {
    QModelIndex index = treeModel_->indexOf(folder);
    if (!index.isValid()) return;
    for (QModelIndex up = index; up.isValid(); up = up.parent()) ui_.tree->expand(up);
    ui_.tree->setCurrentIndex(index);
    ui_.tree->scrollTo(index);
}

void ResultsDialog::openChildFolder(ItemNode* folder) {
    QModelIndex former = ui_.tree->currentIndex();
    QModelIndex index = treeModel_->indexOf(folder);
    if (!index.isValid() || index.parent() != former) return;
    ui_.tree->setCurrentIndex(index);
    ui_.tree->setFocus();
    for (QModelIndex up = index; up.isValid(); up = up.parent()) ui_.tree->expand(up);
    ui_.tree->scrollTo(index);
}

void ResultsDialog::toggleRow(ItemNode* row, TickRule rule) {
    // Space in the list with no row selected arrives here as null.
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
    ui_.save->setEnabled(ticks_.saveEnabled());
}

void ResultsDialog::updateTotals() {
    TotalsLines lines = TotalsText(ctx_);
    const std::string* texts[] = {&lines.totalFiles,  &lines.totalFolders,  &lines.totalData,
                                  &lines.tickedFiles, &lines.tickedFolders, &lines.tickedData};
    for (int i = 0; i < 6; ++i) ui_.totals[i]->setText(QString::fromStdString(*texts[i]));
}

void ResultsDialog::switchView() {
    bool toDeleted = ticks_.view() == ViewMode::AllItems;
    ui_.view->setText(toDeleted ? QString::fromUtf8(kShowAllText)
                                : QString::fromUtf8(kShowDeletedText));
    ForgetFound(ctx_);
    ui_.findNext->setEnabled(false);
    fillTree(toDeleted ? ViewMode::DeletedOnly : ViewMode::AllItems);
}

// The same column flips the direction; another column starts ascending.
void ResultsDialog::sortByColumn(int column) {
    if (column < 0 || column >= kListColumnCount) return;
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;
    Qt::SortOrder order = sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder;
    listModel_->sort(column, order);
    ui_.list->header()->setSortIndicator(column, order);
    ui_.list->header()->setSortIndicatorShown(true);
}

void ResultsDialog::find() {
    FindDialog dialog(boxes_, this);
    if (dialog.exec() != QDialog::Accepted) {
        highlight(nullptr);
        ui_.findNext->setEnabled(false);
        ui_.list->viewport()->update();
        return;
    }
    runSearch(dialog.criteria());
}

void ResultsDialog::runSearch(const FindCriteria& criteria) {
    criteria_ = criteria;
    ForgetFound(ctx_);
    if (ItemNode* hit = FindNextItem(ctx_, criteria_, ticks_.view())) {
        showHit(hit);
        ui_.findNext->setEnabled(true);
    } else {
        noHit();
    }
}

void ResultsDialog::findNext() {
    if (!ui_.findNext->isEnabled()) return;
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
    if (row >= 0)
        ui_.list->scrollTo(listModel_->index(row, 0), QAbstractItemView::PositionAtCenter);
    ui_.list->viewport()->update();
}

void ResultsDialog::noHit() {
    highlight(nullptr);
    ui_.findNext->setEnabled(false);
    ui_.list->viewport()->update();
    boxes_(this, kNotFound, QStringLiteral("Information"), Icon::Information, Buttons::Ok);
}

// Passes the wish on as a signal and opens nothing itself. While a preview is open, further
// requests are dropped.
void ResultsDialog::startPreview(ItemNode* file) {
    if (previewOpen()) return;
    emit previewRequested(file);
}

// Shared by the mouse and keyboard menus. exec() blocks until the menu closes, so the actions run
// while `row` and the local menu still exist. A folder gets no Preview entry.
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
    // The menu toggles by the AllItems rule in both views, whereas a click or Space in the list
    // takes its rule from the current view.
    connect(select, &QAction::triggered, this, [this, row] { toggleRow(row, TickRule::AllItems); });
    menu.exec(globalPos);
}

ItemNode* ResultsDialog::selectedRow() const {
    QModelIndexList rows = ui_.list->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : listModel_->nodeAt(rows.first().row());
}

void ResultsDialog::enterPressed() {
    makeCurrent(ui_.tree->currentIndex());
}

bool ResultsDialog::listContextMenu(QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return false;
    auto* menu = static_cast<QContextMenuEvent*>(event);
    if (menu->reason() != QContextMenuEvent::Mouse) return false;
    QModelIndex index = ui_.list->indexAt(menu->pos());
    if (ItemNode* row = listModel_->nodeAt(index.row()); index.isValid() && row)
        showRowMenu(row, menu->globalPos());
    return true;
}

bool ResultsDialog::treeKey(QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Space: {
            ItemNode* node = FolderTreeModel::nodeOf(ui_.tree->currentIndex());
            if (node && node != ctx_.rootItem) toggleTreeItem(node, TickRule::AllItems);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            enterPressed();
            return true;
        default:
            return false;
    }
}

bool ResultsDialog::listKey(QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Space:
            toggleRow(selectedRow(), ClickRule(ticks_.view()));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            enterPressed();
            return true;
        default:
            return false;
    }
}

bool ResultsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.list->viewport()) {
        if (event->type() == QEvent::Resize) fitNameColumn();
        return listContextMenu(event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == ui_.tree) return treeKey(key);
        if (watched == ui_.list) return listKey(key);
    }
    if (watched == ui_.list && event->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        ItemNode* row = selectedRow();
        if (menu->reason() == QContextMenuEvent::Keyboard && row) {
            QRect rect = ui_.list->visualRect(listModel_->index(listModel_->rowOf(row), 0));
            showRowMenu(row, ui_.list->viewport()->mapToGlobal(rect.bottomLeft()));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace rekovo
