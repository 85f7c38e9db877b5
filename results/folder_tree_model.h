#pragma once
// The folder tree of the results dialog: one "Root" item over the found-item
// tree, and below it the folders of the view. A folder's child folders are
// gathered the first time the view asks for them, so a large tree costs only
// what has been opened. Each folder is checkable: its mark is its check
// state (partly ticked is PartiallyChecked), and a change of it is a click
// on its tick box for the tick state.

#include <QAbstractItemModel>
#include <functional>
#include <unordered_map>
#include <vector>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class TickState;
class ItemImages;

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    FolderTreeModel(RecoveryContext& ctx, TickState& ticks, ItemImages& images,
                    QObject* parent = nullptr);

    // After a tree fill: every cached child list is dropped.
    void reset();
    // After ticks changed: the marks of every folder gathered so far, or,
    // with a filter, of the folders whose parent passes it (a view that
    // shows only its open folders asks the others again when they open).
    void marksChanged();
    void setMarksFilter(std::function<bool(const QModelIndex& parent)> shown) {
        shown_ = std::move(shown);
    }

    static ItemNode* nodeOf(const QModelIndex& index);
    QModelIndex rootIndex() const;
    QModelIndex indexOf(ItemNode* folder) const;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    bool hasChildren(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A tick box was clicked through setData; totals and marks are to be shown anew.
    void ticksChanged();

private:
    const std::vector<ItemNode*>& childFolders(ItemNode* folder) const;

    RecoveryContext& ctx_;
    TickState& ticks_;
    ItemImages& images_;
    mutable std::unordered_map<const ItemNode*, std::vector<ItemNode*>> children_;
    mutable std::unordered_map<const ItemNode*, int> rowOf_;
    std::function<bool(const QModelIndex&)> shown_;
};

}  // namespace rekovo
