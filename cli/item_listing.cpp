#include "cli/item_listing.h"

#include <cinttypes>
#include <vector>

#include "engine/item_node.h"
#include "engine/item_walk.h"
#include "engine/utf8.h"

namespace rekovo::cli {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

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

std::string FatDateText(uint16_t date) {
    if (date == 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", 1980u + (date >> 9), (date >> 5) & 0x0Fu,
                  date & 0x1Fu);
    return text;
}

void PrintItems(const ItemNode* root, bool deletedOnly, bool json, std::FILE* out) {
    std::string path;
    std::vector<size_t> prefix{0};  // prefix[d]: length of the path before a depth-d name
    bool first = true;
    if (json) std::fputs("[", out);
    ForEachItem(root, [&](const ItemNode* node, size_t depth) {
        if (deletedOnly && !node->deletedMark) return false;
        path.resize(prefix[depth]);
        if (depth > 0) path.back() = '/';
        path += Utf16ToUtf8(node->name);
        prefix.resize(depth + 2);
        prefix[depth + 1] = path.size() + 1;
        const char* kind = node->isFolder() ? "d" : "f";
        const char* state = node->isPresent() ? "existing" : "deleted";
        std::string created = FatDateText(node->creationDate);
        std::string accessed = FatDateText(node->lastDate);
        if (json) {
            std::fprintf(out,
                         "%s\n{\"kind\":\"%s\",\"state\":\"%s\",\"size\":%" PRIu64
                         ",\"created\":%s,\"accessed\":%s,\"path\":%s,\"key\":%" PRIu32 "}",
                         first ? "" : ",", kind, state, node->size, JsonString(created).c_str(),
                         JsonString(accessed).c_str(), JsonString(path).c_str(), node->key);
        } else {
            std::fprintf(out, "%s\t%s\t%" PRIu64 "\t%s\t%s\t%s\n", kind, state, node->size,
                         created.c_str(), accessed.c_str(), path.c_str());
        }
        first = false;
        return true;
    });
    if (json) std::fputs("\n]\n", out);
}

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

}  // namespace rekovo::cli
