#pragma once
// The results window: the folder tree and the list of one folder over the
// found-item tree, in the all-items or the deleted-only view, with ticks,
// totals, sorting, find and the way on (Back, Save, Exit). Every decision
// about ticks, totals and hits is the engine's (TickState, find).

#include <QDialog>
#include <QPointer>

#include "browse/find.h"
#include "browse/tick_state.h"
#include "results/item_images.h"
#include "results/results_layout.h"
#include "shell/qt_frontend.h"

class QModelIndex;

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class FolderTreeModel;
class ItemListModel;

class ResultsDialog : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Back, Save, Exit };

    // Whether the window greets the user with the hint to tick and save
    // (after a scan, not after a save).
    enum class TickHint { Show, Hide };

    // `boxes` shows the window's boxes and questions (the one before Exit).
    explicit ResultsDialog(RecoveryContext& ctx, MessageBoxRunner boxes = ShowMessageBox,
                           TickHint tickHint = TickHint::Hide, QWidget* parent = nullptr);
    ~ResultsDialog() override;

    // Runs the window modally; Save is the outcome only after acceptSave().
    Outcome run();
    Outcome outcome() const { return outcome_; }

    // Called by whoever handles saveRequested() once the saving options
    // are confirmed: the window ends so the save can run.
    void acceptSave();
    // The preview window opened for previewRequested(), or null. While it
    // lives, double clicks on files do nothing and "&Preview" is greyed.
    void setPreviewWindow(QWidget* window) { preview_ = window; }
    bool previewOpen() const { return !preview_.isNull(); }

    // Actions as the user starts them.
    void switchView();
    void sortByColumn(int column);
    void find();
    void findNext();
    void runSearch(const FindCriteria& criteria);
    // The item the last find highlighted; none after a search found nothing.
    const ItemNode* findHit() const { return findHit_; }

    ViewMode view() const { return ticks_.view(); }
    FolderTreeModel* treeModel() const { return treeModel_; }
    ItemListModel* listModel() const { return listModel_; }
    QString totalsLine(int line) const;

signals:
    void saveRequested();
    void previewRequested(ItemNode* file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void fillTree(ViewMode view);
    void fillList(ItemNode* folder);
    void fitNameColumn();
    void makeCurrent(const QModelIndex& treeIndex);
    void showFolder(ItemNode* folder);
    void openChildFolder(ItemNode* folder);
    void toggleRow(ItemNode* row, TickRule rule);
    void toggleTreeItem(ItemNode* folder, TickRule rule);
    void afterTickChange();
    void showTotals();
    void updateTotals();
    void showHit(ItemNode* hit);
    void noHit();
    void highlight(const ItemNode* hit);
    void startPreview(ItemNode* file);
    void showRowMenu(ItemNode* row, const QPoint& globalPos);
    bool listContextMenu(QEvent* event);
    bool treeKey(QKeyEvent* event);
    bool listKey(QKeyEvent* event);
    ItemNode* selectedRow() const;
    void enterPressed();

    RecoveryContext& ctx_;
    TickState ticks_;
    ItemImages images_;
    FolderTreeModel* treeModel_ = nullptr;
    ItemListModel* listModel_ = nullptr;
    ResultsWidgets ui_{};
    FindCriteria criteria_;
    const ItemNode* findHit_ = nullptr;
    int sortColumn_ = 0;
    bool sortAscending_ = true;  // as if "Name" had been sorted ascending
    MessageBoxRunner boxes_;
    QPointer<QWidget> preview_;
    Outcome outcome_ = Outcome::Exit;
};

}  // namespace rekovo
