#include "controls/striped_list.h"

#include <QPainter>
#include <QStyle>

namespace rekovo {

void StripedRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    CheckImageDelegate::initStyleOption(option, index);
    if (index.data(kHighlightRole).toBool()) {
        option->backgroundBrush = QColor(140, 140, 140);
        option->palette.setColor(QPalette::Text, Qt::white);
        QFont hit(QStringLiteral("Verdana"));
        hit.setPixelSize(13);
        hit.setWeight(QFont::Bold);
        option->font = hit;
        option->state &= ~QStyle::State_Selected;  // the hit's look wins over the selection
        return;
    }
    option->backgroundBrush = index.row() % 2 == 0 ? QColor(232, 232, 244) : QColor(Qt::white);
}

StripedListView::StripedListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    rows_ = new StripedRowDelegate(this);
    setItemDelegate(rows_);
}

void StripedListView::setEmptyText(const QString& text) {
    emptyText_ = text;
    viewport()->update();
}

// The viewport starts below the header, so the text never covers it.
void StripedListView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // Without a model there is no row count to ask for, so nothing is drawn then either.
    if (!model() || model()->rowCount(rootIndex()) > 0 || emptyText_.isEmpty()) return;
    QPainter painter(viewport());
    QFont font(QStringLiteral("Batang"));
    font.setPixelSize(14);
    font.setWeight(QFont::Black);
    font.setUnderline(true);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine, emptyText_);
}

}  // namespace rekovo
