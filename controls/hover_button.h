#pragma once
// A picture button: one strip of three equal pictures side by side (normal,
// hover, pressed), sized to one picture, with a tooltip.

#include <QAbstractButton>
#include <QPixmap>

namespace rekovo {

class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget* parent = nullptr);

    // Takes the strip and resizes the button to one picture, keeping its place.
    void setPicture(const QPixmap& strip);
    bool hovered() const { return hover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap strip_;
    QSize picture_;
    bool hover_ = false;
};

// A hover button of one icon: plain, on a light frame under the mouse, on a
// darker one pressed.
HoverButton* MakeHoverButton(const QIcon& picture, const QString& tip, QWidget* parent = nullptr);

}  // namespace rekovo
