#include "cli/item_listing.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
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
    // The largest 64-bit value has 20 digits. to_chars writes no terminating null, so the end
    // pointer sets the length.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void AppendJsonCondition(std::string& out, const RecoveryContext& ctx, const ItemNode& node) {
    // Adds no field at all for such items, where the tab-separated form prints "-". Every piece
    // added here starts with its own comma, as it follows earlier fields.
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
    // An empty or missing tree gives null, which no visited node equals in PrintItems.
    const ItemNode* child = root ? root->firstChild : nullptr;
    while (child && child->nextSibling) child = child->nextSibling;
    return child;
}

// An item of the listing, in walk order; depth 0 for the root's children.
struct WalkedItem {
    const ItemNode* node;
    size_t depth;
};

void CountListed(ListedCounts& counts, const ItemNode& node) {
    ++counts.items;
    if (!node.isPresent()) ++counts.deleted;
}

// A point the lines gathered by a walk can be taken back to: the items added
// before it, and their counts.
struct GatheredMark {
    uint64_t items;
    ListedCounts counts;
};

// The text of items given in walk order: the paths of the first one's
// folders are taken from the tree, so that runs of items are made into text
// side by side; each name is converted once, when the walk reaches it, and
// the paths below it reuse it. A JSON item is written after ",\n" (the
// output drops the listing's first comma).
class ItemText {
public:
    ItemText(const RecoveryContext& ctx, ListingFormat format, const ItemNode& first)
        : ctx_(ctx), format_(format) {
        std::vector<const ItemNode*> folders;
        for (const ItemNode* n = first.parent; n && n->parent; n = n->parent) folders.push_back(n);
        for (size_t depth = 0; depth < folders.size(); ++depth) {
            const ItemNode& folder = *folders[folders.size() - 1 - depth];
            if (format_ == ListingFormat::Json) {
                jsonPaths_.at(folder, depth);
                jsonListedPaths_.at(folder, depth);
            } else {
                listedPaths_.at(folder, depth);
            }
        }
    }

    void append(std::string& out, const WalkedItem& item) {
        const ItemNode& node = *item.node;
        if (format_ == ListingFormat::Json) {
            out += ",\n";
            AppendJsonItem(out, ctx_, node, jsonPaths_.at(node, item.depth),
                           jsonListedPaths_.at(node, item.depth));
        } else {
            AppendTsvItem(out, node, listedPaths_.at(node, item.depth),
                          format_ == ListingFormat::TsvWithCondition);
        }
    }

private:
    const RecoveryContext& ctx_;
    const ListingFormat format_;
    ItemPathBuilder<std::string, AppendListedName> listedPaths_;
    ItemPathBuilder<std::string, AppendJsonName> jsonPaths_;
    ItemPathBuilder<std::string, AppendJsonListedName> jsonListedPaths_;
};

// What is written on stdout, in walk order. In the deleted-items view the
// lines of the folders the walk was cut below are held until something
// deleted is found under them, and dropped when nothing is.
class ListingOutput {
public:
    explicit ListingOutput(ListingFormat format) : json_(format == ListingFormat::Json) {
        if (json_) Print("[");
    }

    void write(std::string_view text) {
        if (text.empty()) return;
        if (json_ && !wroteItem_) {
            text.remove_prefix(1);  // the first item's comma
            wroteItem_ = true;
        }
        Print(text);
    }
    void count(const ListedCounts& more) {
        counts_.items += more.items;
        counts_.deleted += more.deleted;
    }

    // A held folder line at `depth`; the folders held at its depth and below
    // are left behind first (closeFolders).
    void holdFolder(size_t depth, std::string_view line, bool deleted) {
        closeFolders(depth);
        open_.push_back({depth, std::string(line), deleted});
        if (deleted) keepOpenFolders();
    }
    // The walk has left the held folders at `depth` and below.
    void closeFolders(size_t depth) {
        while (!open_.empty() && open_.back().depth >= depth) open_.pop_back();
        written_ = std::min(written_, open_.size());
    }
    // Something deleted lies below the held folders: they are listed.
    void keepOpenFolders() {
        for (; written_ < open_.size(); ++written_) {
            write(open_[written_].line);
            count({1, open_[written_].deleted ? 1u : 0u});
        }
    }

    ListedCounts finish() {
        if (json_) Print("\n]\n");
        return counts_;
    }

private:
    struct HeldFolder {
        size_t depth;
        std::string line;
        bool deleted;
    };

    const bool json_;
    bool wroteItem_ = false;
    ListedCounts counts_;
    std::vector<HeldFolder> open_;  // the held folders above the walk, by depth
    size_t written_ = 0;            // how many of them are written
};

// The deleted-items view of a walk: deleted items, and every folder above
// one. A folder's line is added when the walk meets it and taken back when
// its subtree holds nothing deleted, so no pass over the tree marks the view
// first. `Items` gathers the lines: add(), mark() giving a GatheredMark,
// takeBack().
template <class Items>
class DeletedView {
public:
    // `baseDepth`: the listing's depth of the walk's first node.
    DeletedView(Items& items, size_t baseDepth) : items_(items), baseDepth_(baseDepth) {}

    // Whether to go into the node's children; `depth` from the walk's first node.
    bool visit(const ItemNode& node, size_t depth, bool listed) {
        while (open_.size() > depth) close();
        if (!node.isPresent()) keepOpenFolders();
        if (!listed) return false;
        if (!node.isFolder() && !node.firstChild) {
            if (!node.isPresent()) items_.add(node, baseDepth_ + depth);
            return false;
        }
        open_.push_back({items_.mark(), !node.isPresent()});
        items_.add(node, baseDepth_ + depth);
        return true;
    }

    void finish() {
        while (!open_.empty()) close();
    }

    // Whether the walk met something deleted: the folders above it are listed.
    bool keepsFoldersAbove() const { return sawDeleted_; }

    // Where the lines may still be taken back: at the first folder not yet
    // known to stay (the folders above a kept one are kept).
    uint64_t pendingFrom() const {
        for (const OpenFolder& folder : open_)
            if (!folder.kept) return folder.start.items;
        return UINT64_MAX;
    }

private:
    struct OpenFolder {
        GatheredMark start;
        bool kept;
    };

    void keepOpenFolders() {
        sawDeleted_ = true;
        for (auto folder = open_.rbegin(); folder != open_.rend() && !folder->kept; ++folder)
            folder->kept = true;
    }

    void close() {
        if (!open_.back().kept) items_.takeBack(open_.back().start);
        open_.pop_back();
    }

    Items& items_;
    const size_t baseDepth_;
    std::vector<OpenFolder> open_;  // the folders above the walk, by depth
    bool sawDeleted_ = false;
};

// What a listing shows, shared by every thread that walks part of it.
struct ListingRules {
    const RecoveryContext& ctx;
    ListingChoice choice;
    const ItemNode* lost;  // the root's last child

    // Hidden streams and an empty "Lost" are not listed, though a deleted
    // stream still keeps the folders above it in the deleted view.
    bool listed(const ItemNode& node) const {
        return !(node.isStream() && !choice.streams) && !(&node == lost && !node.firstChild);
    }
};

// The listing of the tree below one node (the node first), the deleted view's
// or the whole; `met` counts the nodes met, and the walk stops when it passes
// `budget` (then false: the rest is not walked). `keepsAbove`: whether
// something met is deleted. After each node, items.walkedTo(m): the items
// before the mark's count `m` are final.
template <class Items>
bool WalkSubtree(const ListingRules& rules, const WalkedItem& top, size_t budget, size_t& met,
                 Items& items, bool& keepsAbove) {
    ++met;
    if (rules.choice.deletedOnly) {
        DeletedView<Items> deleted(items, top.depth);
        // Nothing is final before something deleted was met.
        auto visit = [&](const ItemNode& node, size_t depth) {
            const bool enter = deleted.visit(node, depth, rules.listed(node));
            if (deleted.keepsFoldersAbove()) items.walkedTo(deleted.pendingFrom());
            return enter;
        };
        const ItemNode* stop = nullptr;
        if (visit(*top.node, 0))
            stop = WalkItems(top.node, [&](const ItemNode* node, size_t depth) {
                if (++met > budget) return WalkStep::Stop;
                return visit(*node, depth + 1) ? WalkStep::EnterChildren : WalkStep::SkipChildren;
            });
        deleted.finish();
        keepsAbove = deleted.keepsFoldersAbove();
        return !stop;
    }
    keepsAbove = false;
    if (!rules.listed(*top.node)) return true;
    items.add(*top.node, top.depth);
    items.walkedTo(UINT64_MAX);
    return !WalkItems(top.node, [&](const ItemNode* node, size_t depth) {
        if (++met > budget) return WalkStep::Stop;
        if (!rules.listed(*node)) return WalkStep::SkipChildren;
        items.add(*node, top.depth + 1 + depth);
        items.walkedTo(UINT64_MAX);
        return WalkStep::EnterChildren;
    });
}

// A run of the walk, in walk order: folders the walk was cut below (their
// line alone), and nodes with everything below them.
struct WalkEntry {
    WalkedItem top;
    bool whole;  // the node and the tree below it, walked by the piece
};

// A run of the listing walked and made into text on a worker thread.
struct ListingPiece {
    std::vector<WalkEntry> entries;
    // Made on the worker:
    struct Part {
        size_t end;       // the end of the entry's items, then of its text
        bool keepsAbove;  // something deleted in it: the held folders are listed
    };
    std::vector<Part> parts;  // one for each entry
    std::vector<WalkedItem> items;
    std::string text;
    ListedCounts counts;    // of the items of whole entries (and, with every item listed, the rest)
    bool tooLarge = false;  // the walk met more than the budget: nothing was made

    // The items a walk adds, which the deleted view takes back.
    void add(const ItemNode& node, size_t depth) {
        items.push_back({&node, depth});
        CountListed(counts, node);
    }
    GatheredMark mark() const { return {items.size(), counts}; }
    void takeBack(const GatheredMark& m) {
        items.resize(m.items);
        counts = m.counts;
    }
    void walkedTo(uint64_t) {}  // made into text once the piece is walked
};

void MakePiece(const ListingRules& rules, size_t budget, ListingPiece& piece) {
    piece.parts.clear();
    piece.items.clear();
    piece.text.clear();
    piece.counts = {};
    piece.tooLarge = false;
    size_t met = 0;
    for (const WalkEntry& entry : piece.entries) {
        bool keepsAbove = !entry.top.node->isPresent();
        if (entry.whole) {
            if (!WalkSubtree(rules, entry.top, budget, met, piece, keepsAbove)) {
                piece.tooLarge = true;
                return;
            }
        } else {
            piece.items.push_back(entry.top);
            // The deleted view's held folder lines are counted when written.
            if (!rules.choice.deletedOnly) CountListed(piece.counts, *entry.top.node);
        }
        piece.parts.push_back({piece.items.size(), keepsAbove});
    }
    if (piece.items.empty()) return;
    ItemText text(rules.ctx, rules.choice.format, *piece.items.front().node);
    size_t item = 0;
    for (ListingPiece::Part& part : piece.parts) {
        for (; item < part.end; ++item) text.append(piece.text, piece.items[item]);
        part.end = piece.text.size();
    }
}

// The items of one piece's runs, in walk order, gathered on this thread a
// batch at a time, made into text on workers and written in order, a few
// batches behind the walk: for a piece too large for one worker.
struct ListingBatch {
    std::vector<WalkedItem> items;
    std::string text;
};

class SerialListing {
public:
    SerialListing(const ListingRules& rules, ListingOutput& output)
        : rules_(rules),
          output_(output),
          batches_(2 * DefaultWorkerThreads() + 1, DefaultWorkerThreads(),
                   [this](ListingBatch& batch) { makeText(batch); }) {}
    SerialListing(const SerialListing&) = delete;
    SerialListing& operator=(const SerialListing&) = delete;
    // Waits for the batches handed out (after an exception: their text is not written).
    ~SerialListing() {
        while (!batches_.empty()) batches_.takeBack();
    }

    void list(const std::vector<WalkEntry>& entries) {
        for (const WalkEntry& entry : entries) {
            if (rules_.choice.deletedOnly) output_.closeFolders(entry.top.depth);
            if (entry.whole) {
                listWhole(entry.top);
                continue;
            }
            std::string line;
            ItemText(rules_.ctx, rules_.choice.format, *entry.top.node).append(line, entry.top);
            if (rules_.choice.deletedOnly) {
                output_.holdFolder(entry.top.depth, line, !entry.top.node->isPresent());
            } else {
                output_.write(line);
                output_.count({1, entry.top.node->isPresent() ? 0u : 1u});
            }
        }
    }

    // What DeletedView gathers: the items of the walk not yet handed out;
    // a mark counts the items over the whole listing.
    void add(const ItemNode& node, size_t depth) {
        gathering_.push_back({&node, depth});
        CountListed(counts_, node);
    }
    GatheredMark mark() const { return {handedItems_ + gathering_.size(), counts_}; }
    // Takes back what was added since `m`, none of which was handed out.
    void takeBack(const GatheredMark& m) {
        gathering_.resize(m.items - handedItems_);
        counts_ = m.counts;
    }
    // Hands out a batch of what is complete, before `keepFrom` (a mark's
    // items) at most.
    void walkedTo(uint64_t keepFrom) {
        if (gathering_.size() < kBatchItems) return;
        const size_t complete = std::min<uint64_t>(keepFrom - handedItems_, gathering_.size());
        if (complete >= kBatchItems) handOut(complete);
    }

private:
    static constexpr size_t kBatchItems = 4096;

    void listWhole(const WalkedItem& top) {
        size_t met = 0;
        bool keepsAbove = false;
        WalkSubtree(rules_, top, SIZE_MAX, met, *this, keepsAbove);
        if (keepsAbove) output_.keepOpenFolders();
        handOut(gathering_.size());
        while (!batches_.empty()) output_.write(batches_.takeBack().text);
        output_.count(counts_);
        counts_ = {};
    }

    void handOut(size_t count) {
        if (count == 0) return;
        if (batches_.full()) {
            // In the deleted view only kept lines are handed out, and they
            // were kept by something deleted: the held folders come first.
            output_.keepOpenFolders();
            output_.write(batches_.takeBack().text);
        }
        ListingBatch& batch = batches_.nextFree();
        batch.items.assign(gathering_.begin(), gathering_.begin() + static_cast<ptrdiff_t>(count));
        gathering_.erase(gathering_.begin(), gathering_.begin() + static_cast<ptrdiff_t>(count));
        handedItems_ += count;
        batches_.handOutNext();
    }

    void makeText(ListingBatch& batch) const {
        batch.text.clear();
        if (batch.items.empty()) return;
        ItemText text(rules_.ctx, rules_.choice.format, *batch.items.front().node);
        for (const WalkedItem& item : batch.items) text.append(batch.text, item);
    }

    const ListingRules& rules_;
    ListingOutput& output_;
    std::vector<WalkedItem> gathering_;
    uint64_t handedItems_ = 0;
    ListedCounts counts_;
    JobRing<ListingBatch> batches_;
};

// Writes a piece made on a worker.
void WritePiece(const ListingRules& rules, const ListingPiece& piece, ListingOutput& output) {
    output.count(piece.counts);
    if (!rules.choice.deletedOnly) {
        output.write(piece.text);
        return;
    }
    size_t from = 0;
    for (size_t i = 0; i < piece.entries.size(); ++i) {
        const WalkedItem& top = piece.entries[i].top;
        const ListingPiece::Part& part = piece.parts[i];
        const std::string_view text(piece.text.data() + from, part.end - from);
        from = part.end;
        if (!piece.entries[i].whole) {
            output.holdFolder(top.depth, text, !top.node->isPresent());
            continue;
        }
        output.closeFolders(top.depth);
        if (part.keepsAbove) output.keepOpenFolders();
        output.write(text);
    }
}

// Where the walk is cut: the nodes at `depth` are walked whole by the
// pieces, and their folders hold about `folderItems` items each. The
// folders above are walked here, level by level, until their subtrees are
// small enough for several to share a piece, or until an eighth of the
// tree was met (a wide folder then goes to the pieces its items at a time).
struct WalkCut {
    size_t depth;
    size_t folderItems;
};

WalkCut CutWalk(const ItemNode& root, size_t nodes, size_t pieceItems) {
    std::vector<const ItemNode*> parents{&root};  // of the nodes at `depth`
    size_t met = 0;
    for (size_t depth = 0;; ++depth) {
        std::vector<const ItemNode*> folders;
        for (const ItemNode* parent : parents)
            for (const ItemNode* child = parent->firstChild; child; child = child->nextSibling) {
                if (++met > nodes / 8) return {depth, pieceItems};
                if (child->firstChild) folders.push_back(child);
            }
        if (folders.empty()) return {depth + 1, 1};
        const size_t each = (nodes > met ? nodes - met : 0) / folders.size() + 1;
        if (each <= pieceItems / 4) return {depth, each};
        parents = std::move(folders);
    }
}

}  // namespace

ListedCounts PrintItems(const RecoveryContext& ctx, const ListingChoice& choice,
                        const ListingPieces& sizes) {
    ListingOutput output(choice.format);
    const ItemNode* root = ctx.rootItem;
    if (!root) return output.finish();
    const ListingRules rules{ctx, choice, LastChild(root)};
    const WalkCut cut = CutWalk(*root, ctx.itemTree.liveNodes(), sizes.items);
    std::optional<SerialListing> serial;  // made for the first piece too large
    const unsigned threads = DefaultWorkerThreads();
    JobRing<ListingPiece> pieces(2 * threads + 1, threads, [&](ListingPiece& piece) {
        MakePiece(rules, sizes.budget, piece);
    });
    auto writeOldest = [&] {
        const ListingPiece& piece = pieces.takeBack();
        if (!piece.tooLarge) {
            WritePiece(rules, piece, output);
            return;
        }
        if (!serial) serial.emplace(rules, output);
        serial->list(piece.entries);
    };
    // The walk down to the cut, laid out in pieces of about sizes.items items.
    ListingPiece* filling = nullptr;
    size_t filled = 0;
    auto addEntry = [&](const WalkEntry& entry, size_t items) {
        if (!filling) {
            if (pieces.full()) writeOldest();
            filling = &pieces.nextFree();
            filling->entries.clear();
            filled = 0;
        }
        filling->entries.push_back(entry);
        filled += items;
        if (filled >= sizes.items || filling->entries.size() >= sizes.items) {
            pieces.handOutNext();
            filling = nullptr;
        }
    };
    ForEachItem(root, [&](const ItemNode* node, size_t depth) {
        const bool listed = rules.listed(*node);
        if (depth < cut.depth && listed && node->firstChild) {
            addEntry({{node, depth}, false}, 1);
            return true;
        }
        // An unlisted deleted node still keeps the folders above it.
        if (listed || (choice.deletedOnly && !node->isPresent()))
            addEntry({{node, depth}, true}, node->firstChild ? cut.folderItems : 1);
        return false;
    });
    if (filling) pieces.handOutNext();
    while (!pieces.empty()) writeOldest();
    return output.finish();
}

}  // namespace rekovo::cli
