/*
 * Draws the small pictures of tree and list rows and keeps the finished ones for reuse. An item
 * image and a tick mark are drawn separately, joined into one decoration and stored under a number
 * made from both; folderDecoration() pairs two such decorations in an icon. The conversions at the
 * end turn tick states and nodes into the values these methods take.
 */
#include "results/item_images.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "engine/item_node.h"

namespace rekovo {
namespace {

QPixmap StandardImage(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which).pixmap(ItemImages::kImageSize,
                                                             ItemImages::kImageSize);
}

void DrawRedCross(QPixmap& pixmap) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 0, 0), 2));
    // The cross spans 8 to 15 both ways, the lower right quarter of a 16 pixel image.
    painter.drawLine(8, 8, 15, 15);
    painter.drawLine(15, 8, 8, 15);
}

}  // namespace

QPixmap ItemImages::itemImage(ItemImage image) {
    QPixmap pixmap;
    switch (image) {
    case ItemImage::Folder:
    case ItemImage::DeletedFolder: pixmap = StandardImage(QStyle::SP_DirClosedIcon); break;
    case ItemImage::OpenFolder:
    case ItemImage::DeletedOpenFolder: pixmap = StandardImage(QStyle::SP_DirOpenIcon); break;
    case ItemImage::File:
    case ItemImage::DeletedFile: pixmap = StandardImage(QStyle::SP_FileIcon); break;
    }
    // This relies on the enum's order: the deleted forms come last, from 3 upwards.
    if (static_cast<int>(image) >= static_cast<int>(ItemImage::DeletedFolder)) DrawRedCross(pixmap);
    return pixmap;
}

QPixmap ItemImages::tickImage(TickImage mark) {
    QPixmap pixmap(kMarkWidth, kMarkWidth);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(28, 81, 128));
    painter.setBrush(Qt::white);
    // The half pixel offset centres the one pixel pen on whole pixels: the outline runs from 0.5
    // to 12.5 and fills pixels 0 to 12.
    painter.drawRect(QRectF(0.5, 0.5, kMarkWidth - 1, kMarkWidth - 1));
    if (mark != TickImage::Empty) {
        QColor colour = mark == TickImage::Partly ? QColor(128, 0, 160) : QColor(255, 128, 0);
        painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{3, 6.5}, {5.5, 9.5}, {10, 3.5}};
        painter.drawPolyline(tick, 3);
    }
    return pixmap;
}

QPixmap ItemImages::decoration(TickImage mark, ItemImage image) {
    // Item images are below 8, so no two pairs share a key: Ticked with File gives 2 * 8 + 2 = 18.
    int key = static_cast<int>(mark) * 8 + static_cast<int>(image);
    auto found = decorations_.find(key);
    if (found != decorations_.end()) return *found;
    QSize size = decorationSize();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, (size.height() - kMarkWidth) / 2, tickImage(mark));
    painter.drawPixmap(kMarkWidth + kGap, 0, itemImage(image));
    // Painting must end before the pixmap is copied into the cache.
    painter.end();
    return decorations_.insert(key, pixmap).value();
}

QIcon ItemImages::folderDecoration(TickImage mark, bool present) {
    // Two keys for each mark: Partly and present gives 1 * 2 + 1 = 3.
    int key = static_cast<int>(mark) * 2 + (present ? 1 : 0);
    auto found = folders_.find(key);
    if (found != folders_.end()) return *found;
    QIcon icon;
    icon.addPixmap(decoration(mark, present ? ItemImage::Folder : ItemImage::DeletedFolder),
                   QIcon::Normal);
    icon.addPixmap(
        decoration(mark, present ? ItemImage::OpenFolder : ItemImage::DeletedOpenFolder),
        QIcon::Selected);
    return folders_.insert(key, icon).value();
}

TickImage TickImageOf(TreeMark mark) {
    switch (mark) {
    case TreeMark::Partly: return TickImage::Partly;
    case TreeMark::Ticked: return TickImage::Ticked;
    case TreeMark::Unticked: break;
    }
    return TickImage::Empty;
}

TickImage TickImageOf(ListMark mark) {
    return mark == ListMark::Ticked ? TickImage::Ticked : TickImage::Empty;
}

ItemImage ListImageOf(const ItemNode& node) {
    // A present folder gives 0 and a deleted file 3 + 2 = 5. The open folder images, 1 and 4,
    // never come out of this sum.
    return static_cast<ItemImage>((node.isPresent() ? 0 : 3) + (node.isFolder() ? 0 : 2));
}

}  // namespace rekovo
