/*
 * Keeps a list of extensions in the context and unticks the files that match it. Files are matched
 * with ASCII case folded, while the list itself is searched exactly, so "jpg" and "JPG" can both
 * be entries. Unticking also lowers the ticked totals, which therefore have to be counted before
 * ApplyExclusions runs.
 */
#include "output/exclusions.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/item_node.h"

namespace rekovo {
namespace {

char16_t FoldCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

// After the last "."; empty without one.
std::u16string_view Extension(std::u16string_view name) {
    // "a.tar.gz" gives "gz"; "name." gives an empty view, just as "name" does.
    size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
}

bool IsExcluded(const RecoveryContext& ctx, const ItemNode& file) {
    const std::u16string_view extension = Extension(file.name);
    // Without this test an empty entry on the list would match files that have no extension.
    if (extension.empty()) return false;
    return std::any_of(
        ctx.excludedTypes.begin(), ctx.excludedTypes.end(),
        [&](const std::u16string& type) { return EqualIgnoringCase(type, extension); });
}

}  // namespace

void AddExcludedType(RecoveryContext& ctx, const std::u16string& text) {
    ctx.excludedTypes.insert(ctx.excludedTypes.begin(), text);
}

int FindExcludedType(const RecoveryContext& ctx, const std::u16string& text) {
    return std::find(ctx.excludedTypes.begin(), ctx.excludedTypes.end(), text) !=
                   ctx.excludedTypes.end()
               ? 1
               : -1;
}

void ClearExcludedTypes(RecoveryContext& ctx) {
    ctx.excludedTypes.clear();
}

void ApplyExclusions(RecoveryContext& ctx, ItemNode* first) {
    // Iterative: trees can be far deeper than the stack.
    std::vector<ItemNode*> chains{first};
    while (!chains.empty()) {
        ItemNode* item = chains.back();
        chains.pop_back();
        for (; item; item = item->nextSibling) {
            if (!item->ticked) continue;
            if (item->isFolder()) {
                // An empty folder may push a null chain, which the inner loop ends at once.
                chains.push_back(item->firstChild);
            } else if (IsExcluded(ctx, *item)) {
                item->ticked = 0;
                if (ctx.tickedFileCount > 0) --ctx.tickedFileCount;
                // Takes away no more than is left, so the total stops at 0 instead of wrapping.
                ctx.tickedBytes -= std::min(ctx.tickedBytes, item->size);
            }
        }
    }
}

}  // namespace rekovo
