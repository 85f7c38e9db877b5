#pragma once
// Items with a check state drawn with pictures of the program's own instead
// of the style's check box. The box keeps the place and size the style gives
// it, so the style's own hit-testing of clicks and key presses is what ticks.

#include <functional>

#include <QPixmap>
#include <QStyledItemDelegate>

namespace rekovo {

class CheckImageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The picture of a check state at a device pixel ratio.
    using CheckImages = std::function<QPixmap(Qt::CheckState, qreal devicePixelRatio)>;

    explicit CheckImageDelegate(QObject* parent = nullptr);
    void setCheckImages(CheckImages images) { images_ = std::move(images); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

signals:
    // A double click on an item's picture (its decoration), as the style lays it out.
    void decorationDoubleClicked(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    CheckImages images_;
};

}  // namespace rekovo
