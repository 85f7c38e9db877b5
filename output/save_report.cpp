#include "output/save_report.h"

#include <vector>

#include "engine/item_node.h"
#include "engine/utf8.h"

namespace rekovo {

std::string FoundPath(const ItemNode& item) {
    std::vector<const ItemNode*> chain;
    for (const ItemNode* at = &item; at && at->parent; at = at->parent) chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += Utf16ToUtf8((*it)->name);
    }
    return path;
}

}  // namespace rekovo
