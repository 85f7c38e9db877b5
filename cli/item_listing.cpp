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

namespace {

// Printable ASCII that a JSON string holds as it is.
bool IsPlainJson(char16_t unit) {
    return unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\';
}

// The inside of a JSON string literal of `text`, appended.
void AppendJsonText(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A run of plain ASCII goes in whole, a unit a byte.
        size_t end = i;
        while (end < text.size() && IsPlainJson(text[end])) ++end;
        if (end > i) {
            const size_t at = out.size();
            out.resize(at + (end - i));
            for (size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(text[k]);
            i = end;
            if (i == text.size()) break;
        }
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
}

// One name of a path, as the inside of a JSON string: as it is, or as the
// listing writes it. The listed form holds nothing hidden (it is escaped
// already), so only its quotes and backslashes take a backslash.
void AppendJsonName(std::string& out, std::u16string_view name) {
    AppendJsonText(out, name);
}
void AppendJsonListedName(std::string& out, std::u16string_view name) {
    const size_t at = out.size();
    AppendEscapedName(out, name, NameEscaping::Listed);
    size_t extra = 0;
    for (size_t i = at; i < out.size(); ++i) extra += out[i] == '"' || out[i] == '\\';
    if (extra == 0) return;
    size_t from = out.size();
    out.resize(out.size() + extra);
    for (size_t to = out.size(); from > at;) {
        const char c = out[--from];
        out[--to] = c;
        if (c == '"' || c == '\\') out[--to] = '\\';
    }
}

}  // namespace

std::string JsonString(std::u16string_view text) {
    std::string out = "\"";
    AppendJsonText(out, text);
    return out + "\"";
}

std::string JsonString(const std::string& text) {
    return JsonString(Utf8ToUtf16(text));
}

namespace {

void AppendFatDate(std::string& out, uint16_t date) {
    if (date == 0) {
        out.push_back('-');
        return;
    }
    const auto [year, month, day] = DecodeDosDate(date);
    char text[10] = {char('0' + year / 1000),
                     char('0' + year / 100 % 10),
                     char('0' + year / 10 % 10),
                     char('0' + year % 10),
                     '-',
                     char('0' + month / 10),
                     char('0' + month % 10),
                     '-',
                     char('0' + day / 10),
                     char('0' + day % 10)};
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

// The fields of one item up to its path, and after it, as a JSON object;
// `path` and `listed` are the insides of JSON strings.
void AppendJsonItem(std::string& out, const RecoveryContext& ctx, const ItemNode& node,
                    const std::string& path, const std::string& listed) {
    out += "{\"kind\":\"";
    out += node.isFolder() ? "d" : "f";
    out += "\",\"state\":\"";
    out += node.isPresent() ? "existing" : "deleted";
    out += "\",\"size\":";
    AppendNumber(out, node.size);
    out += ",\"created\":\"";
    AppendFatDate(out, node.creationDate);
    out += "\",\"accessed\":\"";
    AppendFatDate(out, node.lastDate);
    out += "\",\"path\":\"";
    out += path;
    out += "\",\"key\":";
    AppendNumber(out, node.key);
    out += ",\"listed\":\"";
    out += listed;
    out += '"';
    AppendJsonCondition(out, ctx, node);
    out += '}';
}

// One item as a tab-separated line.
void AppendTsvItem(std::string& out, const ItemNode& node, const std::string& listed,
                   bool withCondition) {
    out += node.isFolder() ? 'd' : 'f';
    out += '\t';
    out += node.isPresent() ? "existing" : "deleted";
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
    constexpr size_t kFlushBytes = 1 << 18;
    std::string text;
    text.reserve(kFlushBytes + 4096);
    // Each name is converted once, when the walk reaches it; the paths below
    // it reuse it.
    ItemPathBuilder<std::string, AppendListedName> listedPaths;
    ItemPathBuilder<std::string, AppendJsonName> jsonPaths;
    ItemPathBuilder<std::string, AppendJsonListedName> jsonListedPaths;
    bool first = true;
    const ItemNode* lost = LastChild(root);
    if (json) text += "[";
    ForEachItem(root, [&](const ItemNode* node, size_t depth) {
        if (choice.deletedOnly && !node->deletedMark) return false;
        if (node->isStream() && !choice.streams) return false;
        if (node == lost && !node->firstChild) return false;
        if (json) {
            text += first ? "\n" : ",\n";
            first = false;
            AppendJsonItem(text, ctx, *node, jsonPaths.at(*node, depth),
                           jsonListedPaths.at(*node, depth));
        } else {
            AppendTsvItem(text, *node, listedPaths.at(*node, depth),
                          format == ListingFormat::TsvWithCondition);
        }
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
