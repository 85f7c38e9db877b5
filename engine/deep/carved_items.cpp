/*
 * Puts files found by their content into the item tree, in one folder per type below a common
 * folder. Adding a file finds or makes both folders from the root down, then builds the file's
 * node and its name. The root item must exist by then.
 */
#include "engine/deep/carved_items.h"

#include <cstdio>

#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/utf8.h"

namespace rekovo {
namespace {

// Only a folder of exactly this name is reused, so repeated calls share one; a plain file with the
// name doesn't count.
ItemNode* ChildFolder(RecoveryContext& ctx, ItemNode* parent, const std::u16string& name) {
    for (ItemNode* child = parent->firstChild; child; child = child->nextSibling)
        if (child->isFolder() && child->name == name) return child;
    ItemNode* folder = ctx.itemTree.newNode();
    folder->flags = ITEM_FOLDER;
    folder->key = KEY_UNKNOWN;
    folder->parentKey = parent->key;
    folder->name = ctx.itemTree.names().keep(name);
    PrependChild(parent, folder);
    return folder;
}

}  // namespace

std::u16string CarvedFileName(uint64_t sector, const std::string& type, bool sizeGuessed) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "f%07llu", static_cast<unsigned long long>(sector));
    return Utf8ToUtf16(std::string(digits) + (sizeGuessed ? "-size-guessed." : ".") + type);
}

ItemNode* AddCarvedItem(RecoveryContext& ctx, const std::string& type, uint64_t firstLba,
                        uint64_t size, bool sizeGuessed) {
    ItemNode* typeFolder =
        ChildFolder(ctx, ChildFolder(ctx, ctx.rootItem, u"Carved"), Utf8ToUtf16(type));
    ItemNode* file = ctx.itemTree.newNode();
    file->flags = ITEM_CARVED;
    file->recordLba = firstLba;
    file->size = size;
    file->key = KEY_UNKNOWN;
    file->parentKey = KEY_UNKNOWN;
    // Taking off the partition's start turns the device LBA into a volume sector: LBA 3296 on a
    // volume that starts at 2048 is named by 1248.
    file->name = ctx.itemTree.names().keep(
        CarvedFileName(firstLba - ctx.volume.partitionStartLba, type, sizeGuessed));
    PrependChild(typeFolder, file);
    return file;
}

}  // namespace rekovo
