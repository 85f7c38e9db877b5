#include "controls/hinted_edit.h"

#include <QPalette>

namespace rekovo {

HintedEdit::HintedEdit(const QString& hint, QWidget* parent) : QLineEdit(hint, parent) {
    QPalette grey = palette();
    grey.setColor(QPalette::Text, QColor(192, 192, 192));
    setPalette(grey);
}

void HintedEdit::dropHint() {
    if (!hintShown_) return;
    hintShown_ = false;
    clear();
    setPalette(QPalette());
}

void HintedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    dropHint();
}

void HintedEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    dropHint();
}

// The hint goes before the key is handled, so the first key is kept.
void HintedEdit::keyPressEvent(QKeyEvent* event) {
    dropHint();
    QLineEdit::keyPressEvent(event);
}

}  // namespace rekovo
