#pragma once
// Printing the found-item tree.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace rekovo {
struct ItemNode;
struct RecoveryContext;
}  // namespace rekovo

namespace rekovo::cli {

// Prints on stdout one line per item below the root: kind, state, size, created, accessed,
// path (tab-separated, each name of the path escaped as NameEscaping::Listed
// says), with TsvWithCondition a seventh field, the condition of a deleted
// file ("-" for other items); or a JSON array of the same fields, the key,
// the path as listed, and for a deleted file its condition with the
// clusters in use and read.
// An empty "Lost" folder is left out.
// With deletedOnly, only items of the deleted-items view (deleted items and
// every folder above one, as MarkDeletedItems marks them; the marks are
// neither needed nor changed); named data streams only with streams.
// Returns how many items were listed, and how many of them are deleted.
struct ListedCounts {
    uint64_t items = 0;
    uint64_t deleted = 0;
};
enum class ListingFormat { Tsv, TsvWithCondition, Json };
struct ListingChoice {
    bool deletedOnly = false;
    bool streams = false;
    ListingFormat format = ListingFormat::Tsv;
};
// How the walk is cut into pieces for the threads: about `items` items a
// piece; a piece whose walk meets more than `budget` items is listed on the
// calling thread instead, so that no piece's text grows without bound.
struct ListingPieces {
    size_t items = 4096;
    size_t budget = 16384;
};
ListedCounts PrintItems(const RecoveryContext& ctx, const ListingChoice& choice,
                        const ListingPieces& pieces = {});

// The names of the tab-separated listing's fields, as one line; the
// condition field's name.
extern const char* const kListingHeader;
extern const char* const kConditionHeader;

// A JSON string literal of a text: controls, the marks that reorder text
// and lone surrogates as \u escapes, so that printed JSON is safe on a
// terminal and names keep every UTF-16 unit.
std::string JsonString(std::u16string_view text);
// The same for UTF-8 text.
std::string JsonString(const std::string& text);

// "YYYY-MM-DD" of a FAT date, "-" for 0.
std::string FatDateText(uint16_t date);

}  // namespace rekovo::cli
