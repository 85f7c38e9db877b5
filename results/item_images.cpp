/*
 * Draws the folder, file and tick pictures at a given pixel ratio and keeps the finished ones. The
 * static functions draw anew on each call; tickImage(), itemIcon() and folderIcon() look in their
 * hash first and draw only on a miss. Icons are filled with a picture for each ratio from
 * PixelRatios(), read when the icon is first asked for, whereas tick marks are kept per state and
 * ratio.
 */
#include "results/item_images.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include "engine/item_node.h"
#include "res/artwork.h"

namespace rekovo {
namespace {

// 1, 2 and every screen's ratio (1.5 at 150 %), so that an icon has an exact
// picture wherever its window goes.
std::vector<qreal> PixelRatios() {
    std::vector<qreal> ratios = {1.0, 2.0};
    for (const QScreen* screen : QGuiApplication::screens())
        ratios.push_back(screen->devicePixelRatio());
    // unique drops only neighbouring duplicates, hence the sort: with screens at 1.5 and 1, the
    // list 1, 2, 1.5, 1 becomes 1, 1.5, 2.
    std::sort(ratios.begin(), ratios.end());
    ratios.erase(std::unique(ratios.begin(), ratios.end()), ratios.end());
    return ratios;
}

// Drawn from the program's SVG artwork, so sharp at any ratio.
QPixmap ArtworkImage(const QString& name, qreal ratio) {
    const int side = ItemImages::kImageSize;
    QPixmap pixmap = ArtworkIcon(name).pixmap(QSize(side, side), ratio);
    // With the ratio set, painting on the pixmap is in units of the 16-wide image, not device
    // pixels; DrawRedCross relies on that for its coordinates.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The cross fills the lower right quarter, from 8 to 15 of the 16 units each way.
void DrawRedCross(QPixmap& pixmap) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 0, 0), 2));
    painter.drawLine(QPointF(8, 8), QPointF(15, 15));
    painter.drawLine(QPointF(15, 8), QPointF(8, 15));
}

// Passing in an existing icon adds pictures for a further mode to those it has.
QIcon IconOf(ItemImage image, QIcon::Mode mode, QIcon icon = {}) {
    for (qreal ratio : PixelRatios()) icon.addPixmap(ItemImages::itemImage(image, ratio), mode);
    return icon;
}

}  // namespace

QPixmap ItemImages::itemImage(ItemImage image, qreal ratio) {
    QPixmap pixmap;
    switch (image) {
        case ItemImage::Folder:
        case ItemImage::DeletedFolder:
            pixmap = ArtworkImage(QStringLiteral("folder.svg"), ratio);
            break;
        case ItemImage::OpenFolder:
        case ItemImage::DeletedOpenFolder:
            pixmap = ArtworkImage(QStringLiteral("folder-open.svg"), ratio);
            break;
        case ItemImage::File:
        case ItemImage::DeletedFile:
            pixmap = ArtworkImage(QStringLiteral("file.svg"), ratio);
            break;
    }
    // Rests on the enum's order: the deleted images are 3 to 5, the others 0 to 2.
    if (static_cast<int>(image) >= static_cast<int>(ItemImage::DeletedFolder)) DrawRedCross(pixmap);
    return pixmap;
}

QPixmap ItemImages::drawTickImage(Qt::CheckState state, qreal ratio) {
    // At ratio 1.5 the 13 units make 19.5, rounded to 20 device pixels.
    QPixmap pixmap(QSize(kMarkWidth, kMarkWidth) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(28, 81, 128));
    painter.setBrush(Qt::white);
    // The half-unit inset centres the one-wide outline on whole pixels at ratio 1, so its edges
    // are not smeared.
    painter.drawRect(QRectF(0.5, 0.5, kMarkWidth - 1, kMarkWidth - 1));
    if (state != Qt::Unchecked) {
        QColor colour = state == Qt::PartiallyChecked ? QColor(128, 0, 160) : QColor(255, 128, 0);
        painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{3, 6.5}, {5.5, 9.5}, {10, 3.5}};
        painter.drawPolyline(tick, 3);
    }
    return pixmap;
}

QPixmap ItemImages::tickImage(Qt::CheckState state, qreal ratio) {
    const QPair<int, qreal> key(static_cast<int>(state), ratio);
    auto found = ticks_.find(key);
    if (found != ticks_.end()) return *found;
    return ticks_.insert(key, drawTickImage(state, ratio)).value();
}

QIcon ItemImages::itemIcon(ItemImage image) {
    auto found = items_.find(static_cast<int>(image));
    if (found != items_.end()) return *found;
    return items_.insert(static_cast<int>(image), IconOf(image, QIcon::Normal)).value();
}

QIcon ItemImages::folderIcon(bool present) {
    auto found = folders_.find(present);
    if (found != folders_.end()) return *found;
    QIcon icon = IconOf(present ? ItemImage::Folder : ItemImage::DeletedFolder, QIcon::Normal);
    // Added to the same icon under Selected, so the view switches to the open folder by itself.
    icon = IconOf(present ? ItemImage::OpenFolder : ItemImage::DeletedOpenFolder, QIcon::Selected,
                  icon);
    return folders_.insert(present, icon).value();
}

ItemImage ListImageOf(const ItemNode& node) {
    // A deleted file gives 3 + 2 = 5, DeletedFile; a present folder gives 0. The open forms, 1 and
    // 4, never result.
    return static_cast<ItemImage>((node.isPresent() ? 0 : 3) + (node.isFolder() ? 0 : 2));
}

}  // namespace rekovo
