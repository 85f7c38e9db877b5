#include "engine/item_path.h"

namespace rekovo {
namespace {

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Higher is preferred among children that share a name.
int Preference(const ItemNode* node, bool last) {
    return (node->isPresent() ? 2 : 0) + (last && !node->isFolder() ? 1 : 0) +
           (!last && node->isFolder() ? 1 : 0);
}

}  // namespace

const ItemNode* FindItemByPath(const ItemNode* root, const std::string& path) {
    const ItemNode* current = root;
    std::vector<std::string> parts = SplitPath(path);
    for (size_t i = 0; i < parts.size() && current; ++i) {
        std::u16string wanted = Utf8ToUtf16(parts[i]);
        bool last = i + 1 == parts.size();
        const ItemNode* best = nullptr;
        for (const ItemNode* child = current->firstChild; child; child = child->nextSibling) {
            if (child->name != wanted) continue;
            if (!best || Preference(child, last) > Preference(best, last)) best = child;
        }
        current = best;
    }
    return parts.empty() ? nullptr : current;
}

}  // namespace rekovo
