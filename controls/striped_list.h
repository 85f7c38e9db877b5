#pragma once
// The results list: a report view with tinted even rows, the find hit drawn
// white on grey in bold, and a text below the header while it has no rows.
// The model marks the find hit with kHighlightRole.

#include <QTreeView>

#include "controls/check_image_delegate.h"

namespace rekovo {

constexpr int kHighlightRole = Qt::UserRole + 1;

class StripedRowDelegate : public CheckImageDelegate {
    Q_OBJECT
public:
    using CheckImageDelegate::CheckImageDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class StripedListView : public QTreeView {
    Q_OBJECT
public:
    explicit StripedListView(QWidget* parent = nullptr);
    void setEmptyText(const QString& text);
    QString emptyText() const { return emptyText_; }
    StripedRowDelegate* rowDelegate() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StripedRowDelegate* rows_ = nullptr;
    QString emptyText_;
};

}  // namespace rekovo
