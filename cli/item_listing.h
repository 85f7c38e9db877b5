#pragma once
// Printing the found-item tree.

#include <cstdint>
#include <cstdio>
#include <string>

namespace rekovo {
struct ItemNode;
}

namespace rekovo::cli {

// Prints on stdout one line per item below the root: kind, state, size, created, accessed,
// path (tab-separated, with tab, newline, carriage return and backslash in
// the path written \t \n \r \\), or a JSON array of the same fields and the
// key. An empty "Lost" folder is left out.
// With deletedOnly, only items of the deleted-items view (MarkDeletedItems
// must have run).
// Returns how many items were listed, and how many of them are deleted.
struct ListedCounts {
    uint64_t items = 0;
    uint64_t deleted = 0;
};
ListedCounts PrintItems(const ItemNode* root, bool deletedOnly, bool json);

// The names of the tab-separated listing's fields, as one line.
extern const char* const kListingHeader;

// A path as the tab-separated listing writes it, and back. A backslash
// before any other character stands for itself.
void AppendEscapedPath(std::string& out, const std::string& path);
std::string UnescapeListedPath(const std::string& listed);

// A JSON string literal of a UTF-8 text.
std::string JsonString(const std::string& text);

// "YYYY-MM-DD" of a FAT date, "-" for 0.
std::string FatDateText(uint16_t date);

}  // namespace rekovo::cli
