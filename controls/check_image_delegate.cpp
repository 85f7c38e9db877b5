#include "controls/check_image_delegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace rekovo {
namespace {

const QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

}  // namespace

CheckImageDelegate::CheckImageDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CheckImageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (!images_ || !(item.features & QStyleOptionViewItem::HasCheckIndicator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QStyle* style = StyleOf(item);
    const QRect box =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, item.widget);
    // Everything but the style's box as the style draws it; under the box
    // only the row's background, then the picture.
    painter->save();
    painter->setClipRegion(QRegion(item.rect).subtracted(box), Qt::IntersectClip);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    painter->restore();
    painter->save();
    painter->setClipRect(box, Qt::IntersectClip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, item.widget);
    painter->restore();
    const qreal ratio =
        painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
    const QPixmap picture = images_(item.checkState, ratio);
    const QSize size = picture.deviceIndependentSize().toSize();
    painter->drawPixmap(QStyle::alignedRect(item.direction, Qt::AlignCenter, size, box), picture);
}

bool CheckImageDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (QStyledItemDelegate::editorEvent(event, model, option, index)) return true;
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (!(item.features & QStyleOptionViewItem::HasDecoration)) return false;
    const QRect picture =
        StyleOf(item)->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, item.widget);
    if (!picture.contains(static_cast<QMouseEvent*>(event)->position().toPoint())) return false;
    // Last: what the signal starts may change the model under the view.
    emit decorationDoubleClicked(index);
    return true;
}

}  // namespace rekovo
