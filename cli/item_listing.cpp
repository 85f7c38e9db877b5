#include "cli/item_listing.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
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
void AppendJsonText(std::string& out, const std::u16string& text) {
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
void AppendJsonName(std::string& out, const std::u16string& name) {
    AppendJsonText(out, name);
}
void AppendJsonListedName(std::string& out, const std::u16string& name) {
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

std::string JsonString(const std::u16string& text) {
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

namespace {

// The listing's text as it is built, written out a large piece at a time.
class ListingText {
public:
    ListingText(const RecoveryContext& ctx, const ListingChoice& choice)
        : ctx_(ctx), choice_(choice), json_(choice.format == ListingFormat::Json) {
        text_.reserve(kFlushBytes + 4096);
        if (json_) text_ += "[";
    }

    void add(const ItemNode& node, size_t depth) {
        if (json_) {
            text_ += first_ ? "\n" : ",\n";
            first_ = false;
            AppendJsonItem(text_, ctx_, node, jsonPaths_.at(node, depth),
                           jsonListedPaths_.at(node, depth));
        } else {
            AppendTsvItem(text_, node, listedPaths_.at(node, depth),
                          choice_.format == ListingFormat::TsvWithCondition);
        }
        ++counts_.items;
        if (!node.isPresent()) ++counts_.deleted;
    }

    // A point the text can be taken back to.
    struct Mark {
        size_t size;
        ListedCounts counts;
        bool first;
    };
    Mark mark() const { return {written_ + text_.size(), counts_, first_}; }
    // Takes back what was added since `m`, none of which was written out.
    void takeBack(const Mark& m) {
        text_.resize(m.size - written_);
        counts_ = m.counts;
        first_ = m.first;
    }

    // Writes out what is complete, up to `keepFrom` (a mark's size) at most.
    void flush(size_t keepFrom) {
        if (text_.size() < kFlushBytes) return;
        const size_t complete = std::min(keepFrom - written_, text_.size());
        if (complete < kFlushBytes / 2) return;
        Print(std::string_view(text_).substr(0, complete));
        text_.erase(0, complete);
        written_ += complete;
    }

    ListedCounts finish() {
        if (json_) text_ += "\n]\n";
        Print(text_);
        return counts_;
    }

private:
    static constexpr size_t kFlushBytes = 1 << 18;
    const RecoveryContext& ctx_;
    const ListingChoice& choice_;
    const bool json_;
    std::string text_;
    size_t written_ = 0;  // bytes written out before text_
    ListedCounts counts_;
    bool first_ = true;
    // Each name is converted once, when the walk reaches it; the paths below
    // it reuse it.
    ItemPathBuilder<std::string, AppendListedName> listedPaths_;
    ItemPathBuilder<std::string, AppendJsonName> jsonPaths_;
    ItemPathBuilder<std::string, AppendJsonListedName> jsonListedPaths_;
};

// The deleted-items view in the same one walk: deleted items, and every
// folder above one. A folder's line is added when the walk meets it and
// taken back when its subtree holds nothing deleted, so no pass over the
// tree marks the view first.
class DeletedView {
public:
    explicit DeletedView(ListingText& text) : text_(text) {}

    // Whether to go into the node's children.
    bool visit(const ItemNode& node, size_t depth, bool listed) {
        while (open_.size() > depth) close();
        if (!node.isPresent()) keepOpenFolders();
        if (!listed) return false;
        if (!node.isFolder() && !node.firstChild) {
            if (!node.isPresent()) text_.add(node, depth);
            return false;
        }
        open_.push_back({text_.mark(), !node.isPresent()});
        text_.add(node, depth);
        return true;
    }

    void finish() {
        while (!open_.empty()) close();
    }

    // Where the text may still be taken back: at the first folder not yet
    // known to stay (the folders above a kept one are kept).
    size_t pendingFrom() const {
        for (const OpenFolder& folder : open_)
            if (!folder.kept) return folder.start.size;
        return SIZE_MAX;
    }

private:
    struct OpenFolder {
        ListingText::Mark start;
        bool kept;
    };

    void keepOpenFolders() {
        for (auto folder = open_.rbegin(); folder != open_.rend() && !folder->kept; ++folder)
            folder->kept = true;
    }

    void close() {
        if (!open_.back().kept) text_.takeBack(open_.back().start);
        open_.pop_back();
    }

    ListingText& text_;
    std::vector<OpenFolder> open_;  // the folders above the walk, by depth
};

}  // namespace

ListedCounts PrintItems(const RecoveryContext& ctx, const ListingChoice& choice) {
    const ItemNode* root = ctx.rootItem;
    ListingText text(ctx, choice);
    DeletedView deleted(text);
    const ItemNode* lost = LastChild(root);
    ForEachItem(root, [&](const ItemNode* node, size_t depth) {
        // Hidden streams and an empty "Lost" are not listed, though a deleted
        // stream still keeps the folders above it in the deleted view.
        const bool listed =
            !(node->isStream() && !choice.streams) && !(node == lost && !node->firstChild);
        if (choice.deletedOnly) {
            const bool enter = deleted.visit(*node, depth, listed);
            text.flush(deleted.pendingFrom());
            return enter;
        }
        if (!listed) return false;
        text.add(*node, depth);
        text.flush(SIZE_MAX);
        return true;
    });
    deleted.finish();
    return text.finish();
}

}  // namespace rekovo::cli
