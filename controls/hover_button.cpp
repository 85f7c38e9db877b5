/*
 * Draws one third of a picture strip, chosen at each repaint from the button's down state and from
 * the hover flag that the enter and leave events keep.
 */
#include "controls/hover_button.h"

#include <QPainter>

namespace rekovo {

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void HoverButton::setPicture(const QPixmap& strip) {
    strip_ = strip;
    // A strip of 90 by 24 gives pictures of 30 by 24; a width not divisible by 3 loses the
    // remainder at its right edge.
    picture_ = QSize(strip.width() / 3, strip.height());
    setFixedSize(picture_);
    update();
}

QSize HoverButton::sizeHint() const { return picture_; }

void HoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int third = isDown() ? 2 : hover_ ? 1 : 0;
    if (!isEnabled()) painter.setOpacity(0.4);
    painter.drawPixmap(QPoint(0, 0), strip_,
                       QRect(third * picture_.width(), 0, picture_.width(), picture_.height()));
}

void HoverButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace rekovo
