#pragma once
// The pictures of the results views, drawn once: item images (folder, open
// folder, file and their deleted forms with a red cross) and tick marks
// (empty box, purple tick for partly ticked, orange tick for ticked). A row
// shows its tick mark and item image side by side as one decoration.

#include <QHash>
#include <QIcon>
#include <QPixmap>

#include "browse/tick_state.h"

namespace rekovo {

enum class ItemImage { Folder = 0, OpenFolder = 1, File = 2, DeletedFolder = 3,
                       DeletedOpenFolder = 4, DeletedFile = 5 };
enum class TickImage { Empty = 0, Partly = 1, Ticked = 2 };

struct ItemNode;

class ItemImages {
public:
    static constexpr int kMarkWidth = 13;
    static constexpr int kImageSize = 16;
    static constexpr int kGap = 3;
    static QSize decorationSize() { return {kMarkWidth + kGap + kImageSize, kImageSize}; }

    // Mark and item image side by side.
    QPixmap decoration(TickImage mark, ItemImage image);
    // A tree folder: the closed image, and the open one while selected.
    QIcon folderDecoration(TickImage mark, bool present);

    static QPixmap itemImage(ItemImage image);
    static QPixmap tickImage(TickImage mark);

private:
    QHash<int, QPixmap> decorations_;
    QHash<int, QIcon> folders_;
};

TickImage TickImageOf(TreeMark mark);
TickImage TickImageOf(ListMark mark);

// The list image of an item: 3 when deleted plus 2 when a file.
ItemImage ListImageOf(const ItemNode& node);

}  // namespace rekovo
