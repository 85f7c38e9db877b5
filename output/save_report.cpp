#include "output/save_report.h"

#include "engine/item_node.h"
#include "engine/utf8.h"

namespace rekovo {

std::string FoundPath(const ItemNode& item) {
    std::string path = Utf16ToUtf8(item.name);
    for (const ItemNode* up = item.parent; up && up->parent; up = up->parent)
        path = Utf16ToUtf8(up->name) + "/" + path;
    return path;
}

}  // namespace rekovo
