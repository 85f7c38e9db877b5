/*
 * Gives report entries an item's path just as ListedPathOf builds it.
 */
#include "output/save_report.h"

#include "engine/item_path.h"

namespace rekovo {

std::string FoundPath(const ItemNode& item) {
    return ListedPathOf(item);
}

}  // namespace rekovo
