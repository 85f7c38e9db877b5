#include "cli/item_listing.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "cli/stdout_text.h"
#include "engine/item_node.h"
#include "engine/item_path.h"
#include "engine/item_walk.h"

namespace rekovo::cli {

const char* const kListingHeader = "kind\tstate\tsize\tcreated\taccessed\tpath";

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

void AppendEscapedPath(std::string& out, const std::string& path) {
    for (char c : path) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
}

std::string UnescapeListedPath(const std::string& listed) {
    std::string path;
    for (size_t i = 0; i < listed.size(); ++i) {
        const char next = i + 1 < listed.size() ? listed[i + 1] : '\0';
        const char* escaped = listed[i] == '\\' ? std::strchr("tnr\\", next) : nullptr;
        if (!escaped || next == '\0') {
            path += listed[i];  // a lone backslash stands for itself
            continue;
        }
        path += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
        ++i;
    }
    return path;
}

namespace {

void AppendFatDate(std::string& out, uint16_t date) {
    if (date == 0) {
        out.push_back('-');
        return;
    }
    unsigned year = 1980u + (date >> 9), month = (date >> 5) & 0x0Fu, day = date & 0x1Fu;
    char text[10] = {char('0' + year / 1000),      char('0' + year / 100 % 10),
                     char('0' + year / 10 % 10),   char('0' + year % 10),
                     '-',                          char('0' + month / 10),
                     char('0' + month % 10),       '-',
                     char('0' + day / 10),         char('0' + day % 10)};
    out.append(text, sizeof text);
}

}  // namespace

std::string FatDateText(uint16_t date) {
    std::string text;
    AppendFatDate(text, date);
    return text;
}

namespace {

void AppendNumber(std::string& out, uint64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// One item as a tab-separated line or a JSON object.
void AppendItem(std::string& out, const ItemNode& node, const std::string& path, bool json) {
    const char* kind = node.isFolder() ? "d" : "f";
    const char* state = node.isPresent() ? "existing" : "deleted";
    if (json) {
        out += "{\"kind\":\"";
        out += kind;
        out += "\",\"state\":\"";
        out += state;
        out += "\",\"size\":";
        AppendNumber(out, node.size);
        out += ",\"created\":" + JsonString(FatDateText(node.creationDate));
        out += ",\"accessed\":" + JsonString(FatDateText(node.lastDate));
        out += ",\"path\":" + JsonString(path);
        out += ",\"key\":";
        AppendNumber(out, node.key);
        out += "}";
        return;
    }
    out += kind;
    out += '\t';
    out += state;
    out += '\t';
    AppendNumber(out, node.size);
    out += '\t';
    AppendFatDate(out, node.creationDate);
    out += '\t';
    AppendFatDate(out, node.lastDate);
    out += '\t';
    AppendEscapedPath(out, path);
    out += '\n';
}

// The root's last child is the "Lost" folder.
const ItemNode* LastChild(const ItemNode* root) {
    const ItemNode* child = root ? root->firstChild : nullptr;
    while (child && child->nextSibling) child = child->nextSibling;
    return child;
}

}  // namespace

ListedCounts PrintItems(const ItemNode* root, bool deletedOnly, bool json) {
    ListedCounts counts;
    constexpr size_t kFlushBytes = 1 << 16;
    std::string text;
    ItemPathBuilder<std::string> paths;
    bool first = true;
    const ItemNode* lost = LastChild(root);
    if (json) text += "[";
    ForEachItem(root, [&](const ItemNode* node, size_t depth) {
        if (deletedOnly && !node->deletedMark) return false;
        if (node == lost && !node->firstChild) return false;
        const std::string& path = paths.at(*node, depth);
        if (json) text += first ? "\n" : ",\n";
        first = false;
        AppendItem(text, *node, path, json);
        ++counts.items;
        if (!node->isPresent()) ++counts.deleted;
        if (text.size() >= kFlushBytes) {
            Print(text);
            text.clear();
        }
        return true;
    });
    if (json) text += "\n]\n";
    Print(text);
    return counts;
}

}  // namespace rekovo::cli
