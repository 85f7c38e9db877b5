#pragma once
// The pictures of the results views, drawn at the screen's pixel ratio: item
// images (folder, open folder, file and their deleted forms with a red
// cross) and tick marks (empty box, purple tick for partly ticked, orange
// tick for ticked). The views show the tick mark in the place of a check box
// and the item image beside it.

#include <QHash>
#include <QIcon>
#include <QPixmap>

namespace rekovo {

enum class ItemImage {
    Folder = 0,
    OpenFolder = 1,
    File = 2,
    DeletedFolder = 3,
    DeletedOpenFolder = 4,
    DeletedFile = 5
};

struct ItemNode;

class ItemImages {
public:
    static constexpr int kMarkWidth = 13;
    static constexpr int kImageSize = 16;

    // The mark of a check state: Unchecked an empty box, PartiallyChecked the
    // purple tick, Checked the orange one.
    QPixmap tickImage(Qt::CheckState state, qreal devicePixelRatio);
    // A list row's image.
    QIcon itemIcon(ItemImage image);
    // A tree folder: the closed image, and the open one while selected.
    QIcon folderIcon(bool present);

    static QPixmap itemImage(ItemImage image, qreal devicePixelRatio);
    static QPixmap drawTickImage(Qt::CheckState state, qreal devicePixelRatio);

private:
    QHash<QPair<int, qreal>, QPixmap> ticks_;
    QHash<int, QIcon> items_;
    QHash<bool, QIcon> folders_;
};

// The list image of an item: 3 when deleted plus 2 when a file.
ItemImage ListImageOf(const ItemNode& node);

}  // namespace rekovo
