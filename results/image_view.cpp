/*
 * Decodes a picture file and paints it over the whole widget, or paints a line of grey text while
 * there is no picture. load() fills the picture or changes the text and asks for a repaint;
 * paintEvent() then chooses by testing the picture for null. Decoding runs on the calling thread,
 * so the widget cannot repaint until load() returns.
 */
#include "results/image_view.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

namespace rekovo {
namespace {

QFont StatusFont() {
    QFont font(QStringLiteral("Batang"));
    font.setPixelSize(14);
    font.setWeight(QFont::Black);
    font.setUnderline(true);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferAntialias);
    return font;
}

}  // namespace

ImageView::ImageView(const QString& title, QWidget* parent)
    : QWidget(parent), status_(QStringLiteral("Please Wait. Loading Image file...")) {
    setWindowTitle(title);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);
    resize(640, 480);
}

bool ImageView::load(const QString& path) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QImageReader reader(path);
    picture_ = reader.read();
    QGuiApplication::restoreOverrideCursor();
    if (picture_.isNull()) status_ = QStringLiteral("Drawing Failed...");
    update();
    return !picture_.isNull();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Width and height are scaled separately, so the picture takes on the window's
        // proportions, not its own.
        painter.drawImage(rect(), picture_);
        return;
    }
    painter.setFont(StatusFont());
    painter.setPen(QColor(0x80, 0x80, 0x80));  // the classic grey of disabled text
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, status_);
}

}  // namespace rekovo
