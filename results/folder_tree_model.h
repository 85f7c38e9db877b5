#pragma once
// The folder tree of the results dialog: one "Root" item over the found-item
// tree, and below it the folders of the view. A folder's child folders are
// gathered the first time the view asks for them, so a large tree costs only
// what has been opened.

#include <QAbstractItemModel>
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

    static ItemNode* nodeOf(const QModelIndex& index);
    QModelIndex rootIndex() const;
    QModelIndex indexOf(ItemNode* folder) const;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    bool hasChildren(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const std::vector<ItemNode*>& childFolders(ItemNode* folder) const;

    RecoveryContext& ctx_;
    TickState& ticks_;
    ItemImages& images_;
    mutable std::unordered_map<const ItemNode*, std::vector<ItemNode*>> children_;
    mutable std::unordered_map<const ItemNode*, int> rowOf_;
};

}  // namespace rekovo
