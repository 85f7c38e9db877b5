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
// path (tab-separated, each name of the path escaped as NameEscaping::Listed
// says), or a JSON array of the same fields, the key and the path as listed.
// An empty "Lost" folder is left out.
// With deletedOnly, only items of the deleted-items view (MarkDeletedItems
// must have run); named data streams only with streams.
// Returns how many items were listed, and how many of them are deleted.
struct ListedCounts {
    uint64_t items = 0;
    uint64_t deleted = 0;
};
struct ListingChoice {
    bool deletedOnly = false;
    bool streams = false;
    bool json = false;
};
ListedCounts PrintItems(const ItemNode* root, const ListingChoice& choice);

// The names of the tab-separated listing's fields, as one line.
extern const char* const kListingHeader;

// A JSON string literal of a text: controls, the marks that reorder text
// and lone surrogates as \u escapes, so that printed JSON is safe on a
// terminal and names keep every UTF-16 unit.
std::string JsonString(const std::u16string& text);
// The same for UTF-8 text.
std::string JsonString(const std::string& text);

// "YYYY-MM-DD" of a FAT date, "-" for 0.
std::string FatDateText(uint16_t date);

}  // namespace rekovo::cli
