#include "controls/hover_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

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

QSize HoverButton::sizeHint() const {
    return picture_;
}

void HoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int third = isDown() ? 2 : hover_ ? 1 : 0;
    if (!isEnabled()) painter.setOpacity(0.4);
    painter.drawPixmap(QPoint(0, 0), strip_,
                       QRect(third * picture_.width(), 0, picture_.width(), picture_.height()));
    // The picture has no focus look of its own: the style's focus frame shows
    // where Tab has gone.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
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

// Three pictures side by side: normal, hover, pressed.
QPixmap HoverStrip(const QIcon& picture) {
    const int side = 28;
    QPixmap icon = picture.pixmap(20, 20);
    QPixmap strip(side * 3, side);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor backs[] = {Qt::transparent, QColor(200, 215, 240), QColor(160, 180, 220)};
    for (int i = 0; i < 3; ++i) {
        QRectF cell(i * side + 0.5, 0.5, side - 1, side - 1);
        painter.setPen(i == 0 ? Qt::NoPen : QPen(QColor(90, 120, 180)));
        painter.setBrush(backs[i]);
        painter.drawRoundedRect(cell, 4, 4);
        int shift = i == 2 ? 1 : 0;
        painter.drawPixmap(i * side + 4 + shift, 4 + shift, icon);
    }
    return strip;
}

HoverButton* MakeHoverButton(const QIcon& picture, const QString& tip, QWidget* parent) {
    auto* button = new HoverButton(parent);
    button->setPicture(HoverStrip(picture));
    button->setToolTip(tip);
    return button;
}

}  // namespace rekovo
