#pragma once
// The looping clip of a running operation: a lens passing over a drive.
// Frozen, it shows its first frame.

#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>

namespace rekovo {

class ClipWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrames = 32;

    explicit ClipWidget(QWidget* parent = nullptr);
    void play();
    void freeze();
    bool playing() const { return timer_.isActive(); }
    int frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer drive_;
    QSvgRenderer lens_;
    QTimer timer_;
    int frame_ = 0;
};

}  // namespace rekovo
