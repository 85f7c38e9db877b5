/*
 * Lists the children of one folder as a table for the results view. setFolder() copies the node
 * pointers that pass the view and the stream setting into rows_, and the other methods reach a
 * node through nodeAt(). Cell contents are read from the node on request, so only the row order is
 * state of its own, which sort() rearranges in place. Ticks go through the shared TickState, after
 * which the rows are signalled as changed and ticksChanged tells the rest of the dialog.
 */
#include "results/item_list_model.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QStringView>
#include <algorithm>

#include "browse/tick_state.h"
#include "controls/striped_list.h"
#include "engine/condition/deleted_file_check.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/name_escape.h"
#include "output/dos_time.h"
#include "results/item_images.h"

namespace rekovo {
namespace {

// DOS dates order as numbers: year, then month, then day.
bool Less(const ItemNode* a, const ItemNode* b, ListColumn column) {
    switch (column) {
        case ListColumn::Name:
            // Names differing only in case are equal here, so neither is less and the stable sort
            // keeps their order.
            return QStringView(a->name).compare(QStringView(b->name), Qt::CaseInsensitive) < 0;
        case ListColumn::Size:
            return a->size < b->size;
        case ListColumn::AccessDate:
            // For example 31 December 1999 is 19 * 512 + 12 * 32 + 31 = 10143, and 2 January 2000
            // is 20 * 512 + 1 * 32 + 2 = 10274, so the later date is the larger number.
            return a->lastDate < b->lastDate;
        case ListColumn::CreationDate:
            return a->creationDate < b->creationDate;
        case ListColumn::Condition:
            return a->condition() < b->condition();
    }
    return false;
}

// A round mark in the condition's colour: green good, amber partly
// overwritten, red overwritten, grey unknown.
QPixmap ConditionMark(FileCondition condition) {
    // Indexed by the condition's number, so the colours must stay in FileCondition's order.
    static const QColor colours[] = {Qt::transparent, QColor(0x2e, 0x9d, 0x3a),
                                     QColor(0xe8, 0xa3, 0x17), QColor(0xd0, 0x2b, 0x2b),
                                     QColor(0x90, 0x90, 0x90)};
    // A number above Unknown takes Unknown's colour.
    const int index =
        std::min(static_cast<int>(condition), static_cast<int>(FileCondition::Unknown));
    QPixmap mark(12, 12);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours[index].darker(140), 1));
    painter.setBrush(colours[index]);
    // The circle runs from 1.5 to 10.5; with half the pen's width on either side it reaches 1 to
    // 11 and is not cut off by the 12-wide pixmap.
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return mark;
}

// "Condition: partly overwritten, 4 of its 8 clusters in use by other files"
QString ConditionTip(const RecoveryContext& ctx, const ItemNode& node) {
    QString tip =
        QStringLiteral("Condition: ") + QString::fromLatin1(ConditionText(node.condition()));
    // Null means the cluster use is not known, which the tip must keep apart from a known count of
    // zero.
    const ClusterUse* use = ClusterUseOf(ctx, node);
    if (!use) return tip + QStringLiteral(", the volume's allocation could not be read");
    // A file kept in its NTFS record, or an empty one.
    if (use->total == 0) return tip + QStringLiteral(", no clusters to read");
    return tip + QStringLiteral(", %1 of its %2 clusters in use by other files")
                     .arg(use->inUse)
                     .arg(use->total);
}

}  // namespace

QString ListDateText(uint16_t dosDate) {
    const DosDate date = DecodeDosDate(dosDate);
    // A number that decodes to no calendar date leaves the cell blank instead of showing a
    // nonsense date.
    if (!DosDateExists(date)) return {};
    return QString::asprintf("%02u-%02u-%u", date.month, date.day, date.year);
}

ItemListModel::ItemListModel(RecoveryContext& ctx, TickState& ticks, ItemImages& images,
                             QObject* parent)
    : QAbstractTableModel(parent), ctx_(ctx), ticks_(ticks), images_(images) {}

// Null empties the list. The rows come in the order the children are visited; an earlier sort is
// not applied again.
void ItemListModel::setFolder(ItemNode* folder) {
    beginResetModel();
    folder_ = folder;
    rows_.clear();
    if (folder)
        ForEachChildInView(*folder, ticks_.view(), [this](ItemNode* c) {
            if (showStreams_ || !c->isStream()) rows_.push_back(c);
        });
    endResetModel();
}

void ItemListModel::setShowStreams(bool show) {
    showStreams_ = show;
    // Streams are filtered while the rows are gathered, so the same folder has to be read again.
    setFolder(folder_);
}

ItemNode* ItemListModel::nodeAt(int row) const {
    // Gives null outside the rows, and so for an invalid index, whose row is -1; data(), flags()
    // and setData() lean on this instead of checking the index themselves.
    return row >= 0 && static_cast<size_t>(row) < rows_.size() ? rows_[static_cast<size_t>(row)]
                                                               : nullptr;
}

int ItemListModel::rowOf(const ItemNode* node) const {
    auto found = std::find(rows_.begin(), rows_.end(), node);
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

void ItemListModel::marksChanged() {
    // Without rows the last index would have row -1.
    if (rows_.empty()) return;
    emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, kListColumnCount - 1));
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent gets 0; otherwise the list would seem to
    // nest in itself.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumnCount;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    const ItemNode* node = nodeAt(index.row());
    if (!node) return {};
    auto column = static_cast<ListColumn>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case ListColumn::Name:
                    return QString::fromStdString(EscapedName(node->name, NameEscaping::Display));
                case ListColumn::Size:
                    return QString::number(node->size);
                case ListColumn::AccessDate:
                    return ListDateText(node->lastDate);
                case ListColumn::CreationDate:
                    return ListDateText(node->creationDate);
                case ListColumn::Condition:
                    return QString::fromLatin1(ConditionText(node->condition()));
            }
            return {};
        case Qt::DecorationRole:
            if (column == ListColumn::Condition && node->condition() != FileCondition::None)
                return ConditionMark(node->condition());
            if (column != ListColumn::Name) return {};
            return images_.itemIcon(ListImageOf(*node));
        case Qt::CheckStateRole:
            if (column != ListColumn::Name) return {};
            // A row shows two states only: whatever is not Ticked appears as an empty box.
            return ListMarkOf(*node) == ListMark::Ticked ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole: {
            // The name cell may be elided: its tip holds the whole name.
            QString name =
                column == ListColumn::Name ? data(index, Qt::DisplayRole).toString() : QString();
            // An empty QVariant means no tip, as for a folder's cells outside the name column.
            if (node->isFolder()) return name.isEmpty() ? QVariant() : name;
            QString hint = QStringLiteral("Double click on file to preview");
            // The tip is built from the end: the preview hint, the condition put before it if
            // there is one, then the name on top in the name column.
            if (node->condition() != FileCondition::None)
                hint = ConditionTip(ctx_, *node) + QLatin1Char('\n') + hint;
            return name.isEmpty() ? hint : name + QLatin1Char('\n') + hint;
        }
        case kHighlightRole:
            // Compares nodes, not rows, so the highlight stays with its item through a sort.
            return node == highlighted_;
        default:
            return {};
    }
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
    if (!nodeAt(index.row()) || index.parent().isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the name column carries the tick box; setData() refuses the others to match.
    return index.column() == static_cast<int>(ListColumn::Name) ? flags | Qt::ItemIsUserCheckable
                                                                : flags;
}

// A change of a row's check state is a click on its tick box.
bool ItemListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    ItemNode* node = nodeAt(index.row());
    if (role != Qt::CheckStateRole || !node || index.column() != static_cast<int>(ListColumn::Name))
        return false;
    // The tick state is toggled, not set, so asking for the present state must stop here or it
    // would be reversed.
    if (value.toInt() == index.data(Qt::CheckStateRole).toInt()) return false;
    ticks_.toggleListRow(node, ClickRule(ticks_.view()));
    marksChanged();
    emit ticksChanged();
    return true;
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // In ListColumn's order, with one name for each of the kListColumnCount columns.
    static const char* const names[] = {"Name", "Size", "Access Date", "Creation Date",
                                        "Condition"};
    return section >= 0 && section < kListColumnCount ? QString::fromLatin1(names[section])
                                                      : QVariant();
}

void ItemListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kListColumnCount) return;
    auto key = static_cast<ListColumn>(column);
    // Has to come before the persistent indexes are read, since views may respond by saving their
    // selection as such indexes.
    emit layoutAboutToBeChanged();
    // Selection and current row stay on their nodes.
    const QModelIndexList before = persistentIndexList();
    // The nodes are noted while the old rows still hold. If selected row 2 holds a node that sorts
    // to row 0, its index is moved from 2 to 0 below.
    std::vector<ItemNode*> kept;
    for (const QModelIndex& i : before) kept.push_back(nodeAt(i.row()));
    // Descending swaps the arguments instead of negating Less, which would call equal items less
    // than each other and break the ordering stable_sort requires. Equal items thus keep their
    // previous order both ways: sorted by name and then by size, files of one size stay in name
    // order.
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(),
                         [key](const ItemNode* a, const ItemNode* b) { return Less(a, b, key); });
    else
        std::stable_sort(rows_.begin(), rows_.end(),
                         [key](const ItemNode* a, const ItemNode* b) { return Less(b, a, key); });
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOf(kept[static_cast<size_t>(i)]), before[i].column()));
    // Must precede layoutChanged, at which views take up their saved indexes again.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

}  // namespace rekovo
