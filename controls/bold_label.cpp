/*
 * Colour and weight are each changed on a copy of the label's current palette or font, so the
 * other settings stay as they were.
 */
#include "controls/bold_label.h"

namespace rekovo {

BoldLabel::BoldLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
}

void BoldLabel::setTextColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void BoldLabel::setBold(bool bold) {
    QFont f = font();
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    setFont(f);
}

}  // namespace rekovo
