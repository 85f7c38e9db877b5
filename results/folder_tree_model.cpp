/*
 * Presents the found folders to Qt's tree views straight from the ItemNode tree, with the node
 * pointer kept inside each index. childFolders() gathers a folder's child folders on first request
 * and notes their rows; index(), parent() and rowCount() all work from that cache. Tick marks are
 * not cached but asked of the tick state whenever a view reads them, so a tick needs only a
 * dataChanged signal, while a changed tree needs reset().
 */
#include "results/folder_tree_model.h"

#include "browse/tick_state.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/name_escape.h"
#include "engine/utf8.h"
#include "results/item_images.h"

namespace rekovo {
namespace {

Qt::CheckState CheckStateOf(TreeMark mark) {
    switch (mark) {
        case TreeMark::Partly:
            return Qt::PartiallyChecked;
        case TreeMark::Ticked:
            return Qt::Checked;
        case TreeMark::Unticked:
            break;
    }
    return Qt::Unchecked;
}

}  // namespace

FolderTreeModel::FolderTreeModel(RecoveryContext& ctx, TickState& ticks, ItemImages& images,
                                 QObject* parent)
    : QAbstractItemModel(parent), ctx_(ctx), ticks_(ticks), images_(images) {}

void FolderTreeModel::reset() {
    beginResetModel();
    // The two maps go together: rowOf_ holds positions in the lists of children_.
    children_.clear();
    rowOf_.clear();
    endResetModel();
}

void FolderTreeModel::marksChanged() {
    const QList<int> roles = {Qt::CheckStateRole};
    // The root is in nobody's child list, so the loop below would miss it.
    QModelIndex root = rootIndex();
    emit dataChanged(root, root, roles);
    for (const auto& [folder, list] : children_) {
        // An empty list has no last row; the range would end at row -1.
        if (list.empty()) continue;
        QModelIndex parent = indexOf(const_cast<ItemNode*>(folder));
        if (!parent.isValid() || (shown_ && !shown_(parent))) continue;
        emit dataChanged(index(0, 0, parent), index(static_cast<int>(list.size()) - 1, 0, parent),
                         roles);
    }
}

ItemNode* FolderTreeModel::nodeOf(const QModelIndex& index) {
    return static_cast<ItemNode*>(index.internalPointer());
}

QModelIndex FolderTreeModel::rootIndex() const {
    return createIndex(0, 0, ctx_.rootItem);
}

// A null folder gets an empty list. The returned reference survives the gathering of other lists,
// since unordered_map does not move its elements, but not a reset().
const std::vector<ItemNode*>& FolderTreeModel::childFolders(ItemNode* folder) const {
    auto found = children_.find(folder);
    if (found != children_.end()) return found->second;
    std::vector<ItemNode*>& list = children_[folder];
    if (!folder) return list;
    ForEachChildInView(*folder, ticks_.view(), [this, &list](ItemNode* c) {
        if (!c->isFolder()) return;
        // The row is the list's size before the push and counts folders only: for children file,
        // A, file, B, folder A gets row 0 and B row 1.
        rowOf_[c] = static_cast<int>(list.size());
        list.push_back(c);
    });
    return list;
}

QModelIndex FolderTreeModel::indexOf(ItemNode* folder) const {
    if (!folder || folder == ctx_.rootItem) return rootIndex();
    // Called for its side effect: it fills rowOf_ for the siblings, without which a folder not yet
    // asked for would not be found. One outside the view stays missing and gets an invalid index.
    childFolders(folder->parent);
    auto row = rowOf_.find(folder);
    if (row == rowOf_.end()) return {};
    return createIndex(row->second, 0, folder);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row == 0 ? rootIndex() : QModelIndex();
    const std::vector<ItemNode*>& list = childFolders(nodeOf(parent));
    if (static_cast<size_t>(row) >= list.size()) return {};
    return createIndex(row, 0, list[static_cast<size_t>(row)]);
}

QModelIndex FolderTreeModel::parent(const QModelIndex& index) const {
    ItemNode* node = nodeOf(index);
    // The root's parent is the invalid index, which ends a view's walk upwards.
    if (!index.isValid() || !node || node == ctx_.rootItem) return {};
    return indexOf(node->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return 1;
    if (parent.column() != 0) return 0;
    return static_cast<int>(childFolders(nodeOf(parent)).size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    // Asking gathers the folder's children, one level ahead of its being opened.
    return rowCount(parent) > 0;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    ItemNode* node = nodeOf(index);
    bool isRoot = node == ctx_.rootItem;
    switch (role) {
        case Qt::DisplayRole:
            return isRoot ? QStringLiteral("Root")
                          : QString::fromStdString(EscapedName(node->name, NameEscaping::Display));
        case Qt::DecorationRole:
            return images_.folderIcon(isRoot || node->isPresent());
        case Qt::CheckStateRole:
            return CheckStateOf(ticks_.treeMark(node));
        default:
            return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// The tick state decides the new mark, as for a click on the tick box: a
// partly ticked folder asked to be Checked comes out unticked.
bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid()) return false;
    // The call below toggles rather than sets, so a request for the state already shown would flip
    // it.
    if (value.toInt() == index.data(Qt::CheckStateRole).toInt()) return false;
    ticks_.toggleTreeItem(nodeOf(index), ClickRule(ticks_.view()));
    marksChanged();
    emit ticksChanged();
    return true;
}

}  // namespace rekovo
