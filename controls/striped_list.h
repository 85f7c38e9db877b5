#pragma once
// The results list: a report view with tinted even rows, the find hit drawn
// white on grey in bold, and a text below the header while it has no rows.
// The model marks the find hit with kHighlightRole.

#include <QStyledItemDelegate>
#include <QTreeView>

namespace rekovo {

constexpr int kHighlightRole = Qt::UserRole + 1;

class StripedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class StripedListView : public QTreeView {
    Q_OBJECT
public:
    explicit StripedListView(QWidget* parent = nullptr);
    void setEmptyText(const QString& text);
    QString emptyText() const { return emptyText_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString emptyText_;
};

}  // namespace rekovo
