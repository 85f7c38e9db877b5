#include "cli/item_listing.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "cli/stdout_text.h"
#include "engine/condition/deleted_file_check.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/item_path.h"
#include "engine/item_walk.h"
#include "engine/name_escape.h"
#include "engine/utf8.h"
#include "output/dos_time.h"

namespace rekovo::cli {

const char* const kListingHeader = "kind\tstate\tsize\tcreated\taccessed\tpath";
const char* const kConditionHeader = "\tcondition";

std::string JsonString(const std::u16string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = CodePointAt(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (IsHiddenCharacter(c) || IsSurrogate(c)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            AppendCodePoint(out, c);
        }
    }
    return out + "\"";
}

std::string JsonString(const std::string& text) { return JsonString(Utf8ToUtf16(text)); }

namespace {

void AppendFatDate(std::string& out, uint16_t date) {
    if (date == 0) {
        out.push_back('-');
        return;
    }
    const auto [year, month, day] = DecodeDosDate(date);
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

void AppendJsonCondition(std::string& out, const RecoveryContext& ctx, const ItemNode& node) {
    if (node.condition() == FileCondition::None) return;
    out += ",\"condition\":\"";
    out += ConditionText(node.condition());
    out += '"';
    if (const ClusterUse* use = ClusterUseOf(ctx, node)) {
        out += ",\"clustersInUse\":";
        AppendNumber(out, use->inUse);
        out += ",\"clusters\":";
        AppendNumber(out, use->total);
    }
}

// One item as a tab-separated line or a JSON object; `names` is its path of
// names as they are, for JSON only.
void AppendItem(std::string& out, const RecoveryContext& ctx, const ItemNode& node,
                const std::string& listed, const std::u16string* names, bool withCondition) {
    const char* kind = node.isFolder() ? "d" : "f";
    const char* state = node.isPresent() ? "existing" : "deleted";
    if (names) {
        out += "{\"kind\":\"";
        out += kind;
        out += "\",\"state\":\"";
        out += state;
        out += "\",\"size\":";
        AppendNumber(out, node.size);
        out += ",\"created\":" + JsonString(FatDateText(node.creationDate));
        out += ",\"accessed\":" + JsonString(FatDateText(node.lastDate));
        out += ",\"path\":" + JsonString(*names);
        out += ",\"key\":";
        AppendNumber(out, node.key);
        out += ",\"listed\":" + JsonString(listed);
        AppendJsonCondition(out, ctx, node);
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
    out += listed;
    if (withCondition) {
        out += '\t';
        out += node.condition() == FileCondition::None ? "-" : ConditionText(node.condition());
    }
    out += '\n';
}

// The root's last child is the "Lost" folder.
const ItemNode* LastChild(const ItemNode* root) {
    const ItemNode* child = root ? root->firstChild : nullptr;
    while (child && child->nextSibling) child = child->nextSibling;
    return child;
}

}  // namespace

ListedCounts PrintItems(const RecoveryContext& ctx, const ListingChoice& choice) {
    const ItemNode* root = ctx.rootItem;
    const ListingFormat format = choice.format;
    const bool json = format == ListingFormat::Json;
    ListedCounts counts;
    constexpr size_t kFlushBytes = 1 << 16;
    std::string text;
    ItemPathBuilder<std::string, AppendListedName> listedPaths;
    ItemPathBuilder<std::u16string> namePaths;
    bool first = true;
    const ItemNode* lost = LastChild(root);
    if (json) text += "[";
    ForEachItem(root, [&](const ItemNode* node, size_t depth) {
        if (choice.deletedOnly && !node->deletedMark) return false;
        if (node->isStream() && !choice.streams) return false;
        if (node == lost && !node->firstChild) return false;
        const std::string& listed = listedPaths.at(*node, depth);
        if (json) text += first ? "\n" : ",\n";
        first = false;
        AppendItem(text, ctx, *node, listed, json ? &namePaths.at(*node, depth) : nullptr,
                   format == ListingFormat::TsvWithCondition);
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
