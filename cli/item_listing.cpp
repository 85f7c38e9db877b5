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
#include "engine/work_threads.h"
#include "engine/worker_pool.h"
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

namespace {

// A run of listed items in walk order, made into text on a worker thread.
struct ListingBatch {
    struct Item {
        const ItemNode* node;
        size_t depth;
    };
    std::vector<Item> items;
    bool listingStart = false;  // its first item is the listing's first
    std::string text;
};

// The paths of a batch's items: its first item's folders are taken from the
// tree, so that batches are made into text side by side.
template <class Builder>
void StartPaths(Builder& paths, const ItemNode& first) {
    std::vector<const ItemNode*> folders;
    for (const ItemNode* n = first.parent; n && n->parent; n = n->parent) folders.push_back(n);
    for (size_t depth = 0; depth < folders.size(); ++depth)
        paths.at(*folders[folders.size() - 1 - depth], depth);
}

void MakeBatchText(const RecoveryContext& ctx, ListingFormat format, ListingBatch& batch) {
    batch.text.clear();
    if (batch.items.empty()) return;
    // Each name is converted once, when the walk reaches it; the paths below
    // it reuse it.
    ItemPathBuilder<std::string, AppendListedName> listedPaths;
    ItemPathBuilder<std::string, AppendJsonName> jsonPaths;
    ItemPathBuilder<std::string, AppendJsonListedName> jsonListedPaths;
    const bool json = format == ListingFormat::Json;
    if (json) {
        StartPaths(jsonPaths, *batch.items.front().node);
        StartPaths(jsonListedPaths, *batch.items.front().node);
    } else {
        StartPaths(listedPaths, *batch.items.front().node);
    }
    bool first = batch.listingStart;
    for (const ListingBatch::Item& item : batch.items) {
        if (json) {
            batch.text += first ? "\n" : ",\n";
            first = false;
            AppendJsonItem(batch.text, ctx, *item.node, jsonPaths.at(*item.node, item.depth),
                           jsonListedPaths.at(*item.node, item.depth));
        } else {
            AppendTsvItem(batch.text, *item.node, listedPaths.at(*item.node, item.depth),
                          format == ListingFormat::TsvWithCondition);
        }
    }
}

// The listed items, in walk order: gathered a batch at a time on this
// thread, made into text on the workers and written in order, a few batches
// behind the walk.
class ListingText {
public:
    ListingText(const RecoveryContext& ctx, const ListingChoice& choice)
        : ctx_(ctx),
          format_(choice.format),
          batches_(2 * DefaultWorkerThreads() + 1, DefaultWorkerThreads(),
                   [this](ListingBatch& batch) { MakeBatchText(ctx_, format_, batch); }) {
        if (format_ == ListingFormat::Json) Print("[");
    }
    ListingText(const ListingText&) = delete;
    ListingText& operator=(const ListingText&) = delete;
    // Waits for the batches handed out (after an exception: their text is not written).
    ~ListingText() {
        while (!batches_.empty()) batches_.takeBack();
    }

    void add(const ItemNode& node, size_t depth) {
        gathering_.push_back({&node, depth});
        ++counts_.items;
        if (!node.isPresent()) ++counts_.deleted;
    }

    // A point the listing can be taken back to.
    struct Mark {
        uint64_t items;  // items added before it, over the whole listing
        ListedCounts counts;
    };
    Mark mark() const { return {handedItems_ + gathering_.size(), counts_}; }
    // Takes back what was added since `m`, none of which was handed out.
    void takeBack(const Mark& m) {
        gathering_.resize(m.items - handedItems_);
        counts_ = m.counts;
    }

    // Hands out a batch of what is complete, before `keepFrom` (a mark's
    // items) at most.
    void flush(uint64_t keepFrom) {
        if (gathering_.size() < kBatchItems) return;
        const size_t complete = std::min<uint64_t>(keepFrom - handedItems_, gathering_.size());
        if (complete >= kBatchItems) handOut(complete);
    }

    ListedCounts finish() {
        handOut(gathering_.size());
        while (!batches_.empty()) Print(batches_.takeBack().text);
        if (format_ == ListingFormat::Json) Print("\n]\n");
        return counts_;
    }

private:
    static constexpr size_t kBatchItems = 4096;

    void handOut(size_t count) {
        if (count == 0) return;
        if (batches_.full()) Print(batches_.takeBack().text);
        ListingBatch& batch = batches_.nextFree();
        batch.items.assign(gathering_.begin(), gathering_.begin() + static_cast<ptrdiff_t>(count));
        gathering_.erase(gathering_.begin(), gathering_.begin() + static_cast<ptrdiff_t>(count));
        batch.listingStart = handedItems_ == 0;
        handedItems_ += count;
        batches_.handOutNext();
    }

    const RecoveryContext& ctx_;
    const ListingFormat format_;
    std::vector<ListingBatch::Item> gathering_;
    uint64_t handedItems_ = 0;
    ListedCounts counts_;
    JobRing<ListingBatch> batches_;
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
    uint64_t pendingFrom() const {
        for (const OpenFolder& folder : open_)
            if (!folder.kept) return folder.start.items;
        return UINT64_MAX;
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
        text.flush(UINT64_MAX);
        return true;
    });
    deleted.finish();
    return text.finish();
}

}  // namespace rekovo::cli
