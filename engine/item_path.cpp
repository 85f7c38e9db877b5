/*
 * Turns paths into found items and items back into paths. Both path lookups split their text into
 * names and share one descent from the root, a level per name. The reverse climbs parent links.
 */
#include "engine/item_path.h"

namespace rekovo {
namespace {

std::vector<std::u16string> SplitPath(const std::string& path) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    // Without a further slash, the end of the text closes the last part and start passes size(),
    // ending the loop; "a//b" gives "a", "b".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(Utf8ToUtf16(path.substr(start, slash - start)));
        start = slash + 1;
    }
    return parts;
}

// Higher is preferred among children that share a name.
int Preference(const ItemNode* node, bool last) {
    // Presence outweighs kind: at the path's end an existing folder (2) beats a deleted file (1).
    return (node->isPresent() ? 2 : 0) + (last && !node->isFolder() ? 1 : 0) +
           (!last && node->isFolder() ? 1 : 0);
}

}  // namespace

const ItemNode* FindItemByNames(const ItemNode* root, const std::vector<std::u16string>& names) {
    const ItemNode* current = root;
    for (size_t i = 0; i < names.size() && current; ++i) {
        bool last = i + 1 == names.size();
        const ItemNode* best = nullptr;
        for (const ItemNode* child = current->firstChild; child; child = child->nextSibling) {
            if (child->name != names[i]) continue;
            // Strictly greater, so the earliest sibling wins a tie.
            if (!best || Preference(child, last) > Preference(best, last)) best = child;
        }
        current = best;
    }
    // An empty path finds nothing, not the root.
    return names.empty() ? nullptr : current;
}

const ItemNode* FindItemByPath(const ItemNode* root, const std::string& path) {
    return FindItemByNames(root, SplitPath(path));
}

const ItemNode* FindItemByListedPath(const ItemNode* root, const std::string& listed) {
    return FindItemByNames(root, ParseListedPath(listed));
}

std::string ListedPathOf(const ItemNode& item) {
    std::vector<std::u16string> names;
    // Stops at the parentless root, leaving its name out; names gather leaf first, hence the
    // reversal.
    for (const ItemNode* at = &item; at && at->parent; at = at->parent)
        names.emplace_back(at->name);
    return ListedPath(std::vector<std::u16string>(names.rbegin(), names.rend()));
}

}  // namespace rekovo
