#pragma once
// Printing the found-item tree.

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

// A JSON string literal of a UTF-8 text.
std::string JsonString(const std::string& text);

// "YYYY-MM-DD" of a FAT date, "-" for 0.
std::string FatDateText(uint16_t date);

}  // namespace rekovo::cli
