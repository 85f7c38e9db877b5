#pragma once
// Printing the found-item tree and finding an item by its path.

#include <cstdio>
#include <string>

namespace rekovo {
struct ItemNode;
}

namespace rekovo::cli {

// One line per item below the root: kind, state, size, created, accessed,
// path (tab-separated), or a JSON array of the same fields and the key.
// With deletedOnly, only items of the deleted-items view (MarkDeletedItems
// must have run).
void PrintItems(const ItemNode* root, bool deletedOnly, bool json, std::FILE* out);

// The item at a '/'-separated path from the root. Where names repeat, an
// existing item wins over a deleted one, a file over a folder at the end.
const ItemNode* FindItemByPath(const ItemNode* root, const std::string& path);

// A JSON string literal of a UTF-8 text.
std::string JsonString(const std::string& text);

// "YYYY-MM-DD" of a FAT date, "-" for 0.
std::string FatDateText(uint16_t date);

}  // namespace rekovo::cli
