#pragma once
// An edit field showing a grey hint until the user first clicks, types or
// focuses it; hintShown() tells the owner the text is not user input.

#include <QLineEdit>

namespace rekovo {

class HintedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HintedEdit(const QString& hint, QWidget* parent = nullptr);
    bool hintShown() const { return hintShown_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dropHint();

    bool hintShown_ = true;
};

}  // namespace rekovo
