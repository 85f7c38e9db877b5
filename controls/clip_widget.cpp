#include "controls/clip_widget.h"

#include <QPainter>
#include <QtMath>

#include "res/artwork.h"

namespace rekovo {

ClipWidget::ClipWidget(QWidget* parent)
    : QWidget(parent),
      drive_(ArtworkPath(QStringLiteral("clip-disk.svg"))),
      lens_(ArtworkPath(QStringLiteral("clip-lens.svg"))) {
    setFixedSize(140, 100);
    timer_.setInterval(90);
    connect(&timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void ClipWidget::play() {
    timer_.start();
}

void ClipWidget::freeze() {
    timer_.stop();
    frame_ = 0;
    update();
}

void ClipWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drive_.render(&painter, QRectF(10, 5, 120, 90));
    // The lens sweeps to and fro over the drive's blocks.
    const double phase = 2.0 * M_PI * frame_ / kFrames;
    const double x = 40 + 45 * (1 - qCos(phase));
    const double y = 18 + 6 * qSin(2 * phase);
    lens_.render(&painter, QRectF(x - 20, y, 40, 40));
}

}  // namespace rekovo
