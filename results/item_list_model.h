#pragma once
// The results list: the children of one folder in the view, as rows of
// Name, Size, Access Date, Creation Date and a deleted file's Condition. Only
// the row order is kept here; every cell is read from its node when painted.
// The Name cell is checkable: its check state is the row's tick, and a
// change of it is a click on the row's tick box for the tick state.

#include <QAbstractTableModel>
#include <vector>

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class TickState;
class ItemImages;

enum class ListColumn { Name = 0, Size = 1, AccessDate = 2, CreationDate = 3, Condition = 4 };
inline constexpr int kListColumnCount = 5;

// "%02d-%02d-%d" with month, day and year; empty for 0 or a date that does not exist.
QString ListDateText(uint16_t dosDate);
// The same form as a date picker's display format, so dates read alike everywhere.
inline constexpr char kListDateFormat[] = "MM-dd-yyyy";

class ItemListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ItemListModel(RecoveryContext& ctx, TickState& ticks, ItemImages& images,
                  QObject* parent = nullptr);

    // Rows of the folder's children of the view, in chain order.
    void setFolder(ItemNode* folder);
    // Named data streams ("NAME:STREAM") are rows only when shown; off at first.
    void setShowStreams(bool show);
    bool showStreams() const { return showStreams_; }
    // The find hit the rows mark with kHighlightRole; none: no row is marked.
    void setHighlightedItem(const ItemNode* item) { highlighted_ = item; }
    ItemNode* folder() const { return folder_; }
    ItemNode* nodeAt(int row) const;
    int rowOf(const ItemNode* node) const;
    void marksChanged();

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    // A tick box was clicked through setData; totals and marks are to be shown anew.
    void ticksChanged();

private:
    RecoveryContext& ctx_;
    TickState& ticks_;
    ItemImages& images_;
    ItemNode* folder_ = nullptr;
    std::vector<ItemNode*> rows_;
    bool showStreams_ = false;
    const ItemNode* highlighted_ = nullptr;
};

}  // namespace rekovo
