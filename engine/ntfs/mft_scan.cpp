#include "engine/ntfs/mft_scan.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/condition/deleted_file_check.h"
#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/le_reader.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/attribute_values.h"
#include "engine/ntfs/data_streams.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/index_names.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/mft_stream.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/worker_pool.h"
#include "frontend/frontend.h"

namespace rekovo {
namespace {

constexpr std::array<std::u16string_view, 11> kSystemNames = {
    u"$MFT",    u"$MFTMirr", u"$LogFile", u"$Volume", u"$AttrDef", u".",
    u"$Bitmap", u"$Boot",    u"$BadClus", u"$Secure", u"$UpCase"};

bool IsSystemName(std::u16string_view name) {
    return std::find(kSystemNames.begin(), kSystemNames.end(), name) != kSystemNames.end();
}

// The record an attribute-list entry names. With the base record's number
// known (`base` not 0), an extension record that now belongs to another file
// (freed with a deleted file, then taken) is refused: its name and data are
// another file's.
std::optional<std::vector<uint8_t>> ReadEntryRecord(RecoveryContext& ctx, const AttrListEntry& e,
                                                    uint32_t base) {
    std::optional<uint64_t> lba = RecordSectorOf(ctx, e.recordNumber);
    std::vector<uint8_t> record;
    if (!lba || !ReadFileRecord(ctx, *lba, record)) return std::nullopt;
    const uint32_t owner = LeReader(record.data(), record.size()).u32(kRecordBaseReference);
    if (base != 0 && e.recordNumber != base && owner != base) return std::nullopt;
    return record;
}

void StreamFromRecord(RecoveryContext& ctx, const AttrListEntry& e, uint32_t base,
                      std::vector<FoundStream>& streams) {
    std::optional<std::vector<uint8_t>> record = ReadEntryRecord(ctx, e, base);
    FoundStream stream{e.name, 0};
    if (record && StreamSizeInRecord(record->data(), record->size(), e.name, stream.size))
        AddFoundStream(streams, std::move(stream));
}

// The name and size of a file spread over several records, and its named
// streams when asked for. A damaged list may name one record thousands of
// times: each is read for a name once.
bool ApplyAttributeList(RecoveryContext& ctx, const std::vector<AttrListEntry>& entries,
                        uint32_t base, ItemNode& node, std::vector<FoundStream>* streams) {
    bool found = false;
    bool sized = false;
    std::set<uint32_t> readForName;
    for (const AttrListEntry& e : entries) {
        if (e.type == ATTR_FILE_NAME && !node.hasName() && !sized) {
            if (readForName.insert(e.recordNumber).second)
                found = NameFromRecord(ctx, e, node, base);
        } else if (e.isUnnamedData() && e.startVcn == 0) {
            if (sized) continue;
            found = SizeFromRecord(ctx, e, node, base);
            sized = true;
            if (!streams) return found;
        } else if (streams && e.type == ATTR_DATA && e.startVcn == 0) {
            StreamFromRecord(ctx, e, base, *streams);
        } else if (e.type > ATTR_DATA) {
            break;
        }
    }
    return found;
}

enum class Step { Next, Finish };

struct RecordParse {
    // Null while records are parsed on several threads: nothing is read from
    // the volume then, and a record that needs more reads says so.
    RecoveryContext* ctx = nullptr;
    bool needsReads = false;
    bool result = false;
    bool unnamedDataSeen = false;
    std::vector<FoundStream>* streams = nullptr;  // null: streams are not wanted
    uint32_t number = 0;                          // the record's own number; 0 when not told
    NameWriter* names = nullptr;                  // keeps the name taken
};

// A file's data attributes: the unnamed one gives its size; named ones
// (looked at only when streams are wanted) are its streams.
Step ParseData(const uint8_t* record, size_t size, const Attribute& a, ItemNode& node,
               RecordParse& parse) {
    if (!a.isUnnamedData()) {
        if (parse.streams && !node.isFolder() && (!a.nonResident || a.startVcn == 0))
            AddFoundStream(*parse.streams, {AttributeName(record, size, a),
                                            a.nonResident ? a.dataSize : a.valueLength});
        return Step::Next;
    }
    if (parse.unnamedDataSeen) return Step::Next;
    parse.result = !node.isFolder();
    if (!parse.result) return Step::Finish;
    node.size = a.nonResident ? a.dataSize : a.valueLength;
    parse.unnamedDataSeen = true;
    return parse.streams ? Step::Next : Step::Finish;
}

Step ParseAttribute(const uint8_t* record, size_t size, const Attribute& a, uint8_t recordFlags,
                    ItemNode& node, RecordParse& parse) {
    // Past the data attributes nothing more is wanted of a file.
    if (parse.unnamedDataSeen && a.type > ATTR_DATA) return Step::Finish;
    LeReader value = ResidentValue(record, size, a);
    switch (a.type) {
        case ATTR_STANDARD_INFORMATION:
            TakeStandardInformation(value, node);
            node.flags = recordFlags;
            return Step::Next;
        case ATTR_ATTRIBUTE_LIST:
            if (!parse.ctx) {
                parse.needsReads = true;
                return Step::Finish;
            }
            parse.result =
                ApplyAttributeList(*parse.ctx, ReadAttributeListOf(*parse.ctx, record, size, a),
                                   parse.number, node, node.isFolder() ? nullptr : parse.streams);
            return parse.result && node.isFolder() ? Step::Next : Step::Finish;
        case ATTR_FILE_NAME:
            if (!IsDosName(value) && !node.hasName()) {
                TakeFileName(value, node, *parse.names);
                parse.result = true;
            }
            return Step::Next;
        case ATTR_DATA:
            return ParseData(record, size, a, node, parse);
        case ATTR_INDEX_ROOT:
            if (node.isFolder())
                TakeIndexRootKey(value, node);
            else
                parse.result = false;
            return Step::Finish;
        default:
            return Step::Next;
    }
}

ItemNode* MergeIntoFolder(RecoveryContext& ctx, ItemNode* node) {
    ItemNode* folder = FindOrInsertFolder(ctx, node);
    if (folder == node) return node;
    folder->lastDate = node->lastDate;
    folder->creationDate = node->creationDate;
    folder->key = node->key;
    folder->flags = node->flags;
    folder->name = node->name;
    if (node->parentKey != 0) folder->parentKey = node->parentKey;
    ctx.itemTree.freeNode(node);
    return folder;
}

void PlaceFolder(RecoveryContext& ctx, ItemNode* node) {
    // Keys 0 and the root's belong to "Lost" and the root: a damaged record
    // claiming one must not take them over.
    if (node->key == KEY_LOST || node->key == ctx.rootItem->key) {
        ctx.itemTree.freeNode(node);
        return;
    }
    ItemNode* folder = MergeIntoFolder(ctx, node);
    if (folder->parentKey == KEY_UNKNOWN) return;
    AttachToParent(ctx, folder);  // moves a folder met twice out of its old list
}

// Fills `node` from a checked base record; false when it yields no item (or,
// without a context, when it needs reads: parse.needsReads).
bool ParseRecord(const uint8_t* record, size_t size, ItemNode& node,
                 std::vector<FoundStream>* streams, RecordParse& parse) {
    LeReader header(record, size);
    uint8_t recordFlags = header.u16(kRecordFlags) & (RECORD_IN_USE | RECORD_DIRECTORY);
    parse.streams = streams;
    if (header.u16(kRecordUsaOffset) == kUsaOffsetNew) parse.number = header.u32(kRecordOwnNumber);
    AttributeWalk walk(record, size);
    while (auto a = walk.next())
        if (ParseAttribute(record, size, *a, recordFlags, node, parse) == Step::Finish) break;
    bool selfParent = node.key != 0 && node.key == node.parentKey;
    if ((node.hasName() && IsSystemName(node.name)) || selfParent) {
        node.name = {};
        if (streams) streams->clear();
        return false;
    }
    if (!parse.result && streams) streams->clear();
    return parse.result;
}

// What a worker made of one record, for the join into the tree.
enum class RecordYield : uint8_t { Nothing, Item, NeedsReads };

struct PreparedRecord {
    RecordYield yield = RecordYield::Nothing;
    bool nameless = false;
    std::vector<FoundStream> streams;
};

// The key and, for a file without a name, the "#N" placeholder name.
void NameAndKeyItem(const LeReader& header, uint32_t n, ItemNode& node, PreparedRecord& out,
                    NameWriter& names) {
    if (header.u16(kRecordUsaOffset) == kUsaOffsetNew)
        node.key = header.u32(kRecordOwnNumber);
    else if (node.key == 0)
        node.key = n;
    out.nameless = !node.hasName();
    if (out.nameless) node.name = names.keep(PlaceholderName(node.key));
    out.yield = RecordYield::Item;
}

// Checks record `n` in place and parses what needs no read of the volume;
// touches nothing shared, so records are prepared on several threads.
void PrepareRecord(uint8_t* record, size_t size, uint32_t n, ItemNode& node, PreparedRecord& out,
                   RecordState& state, NameWriter& names) {
    out.yield = RecordYield::Nothing;
    out.nameless = false;
    out.streams.clear();
    LeReader header(record, size);
    const bool extension = header.u64(kRecordBaseReference) != 0;
    state.checked = ValidateFileRecord({record, size});
    state.sequence = header.u16(kRecordSequence);
    state.inUse = (header.u16(kRecordFlags) & RECORD_IN_USE) != 0;
    if (extension || !state.checked) return;
    RecordParse parse;
    parse.names = &names;
    const bool item = ParseRecord(record, size, node, &out.streams, parse);
    if (parse.needsReads) {
        out.yield = RecordYield::NeedsReads;
        return;
    }
    if (item) NameAndKeyItem(header, n, node, out, names);
}

// Puts a prepared record's item into the tree, in record order: this part
// reads the volume (attribute lists, folder indexes, deleted files' clusters)
// and changes the tree.
void JoinRecord(RecoveryContext& ctx, const uint8_t* record, size_t size, uint64_t lba, uint32_t n,
                ItemNode* node, PreparedRecord& prepared, IndexNames& names) {
    if (prepared.yield == RecordYield::NeedsReads) {
        *node = ItemNode{};
        prepared.streams.clear();
        if (ParseFileRecord(ctx, record, size, *node, &prepared.streams))
            NameAndKeyItem(LeReader(record, size), n, *node, prepared, ctx.itemTree.names());
        else
            prepared.yield = RecordYield::Nothing;
    }
    if (prepared.yield != RecordYield::Item) {
        ctx.itemTree.freeNode(node);
        return;
    }
    LeReader header(record, size);
    if (header.u16(kRecordFlags) & RECORD_DIRECTORY) {
        GatherIndexSlack(ctx, record, size, names);
        PlaceFolder(ctx, node);
        return;
    }
    node->recordLba = lba;
    AttachStreams(ctx, *node, prepared.streams);
    if (node->size == 0) {
        ctx.itemTree.freeNode(node);
        return;
    }
    AttachToParent(ctx, node);
    if (!node->isPresent()) CheckDeletedRecord(ctx, record, size, *node);
    if (prepared.nameless && !node->isPresent())
        names.nameless[node->key] = {node, header.u16(kRecordSequence)};
}

// The $MFT is read this much at a time: large sequential reads, and enough
// records per piece to keep every worker busy.
constexpr size_t kPieceBytes = 1u << 20;
// Records a worker takes at once.
constexpr size_t kRecordBatch = 64;

// One piece of the $MFT: its bytes, the LBA of each sector, a node per record.
struct MftPiece {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> lbas;
    std::vector<PreparedRecord> prepared;
    ItemNode* nodes = nullptr;
    uint64_t first = 0;  // number of its first record
    uint64_t count = 0;
};

// The nodes of a piece's records from `first` on, made but not joined.
void FreeUnjoined(ItemTree& tree, MftPiece& piece, uint64_t first) {
    for (uint64_t i = first; i < piece.count; ++i) tree.freeNode(piece.nodes + i);
    piece.count = 0;
}

// Prepares one piece at a time on the workers while the scan thread reads the
// next and joins the last; whatever happens, a piece's nodes are the tree's
// once its workers are done.
class PiecePreparer {
public:
    PiecePreparer(ItemTree& tree, std::vector<RecordState>& states, size_t recordBytes)
        : tree_(tree), states_(states), recordBytes_(recordBytes), pool_(DefaultWorkerThreads()) {}
    PiecePreparer(const PiecePreparer&) = delete;
    PiecePreparer& operator=(const PiecePreparer&) = delete;
    ~PiecePreparer() {
        try {
            finish();
        } catch (...) {
        }
    }

    void start(MftPiece& piece) {
        piece.nodes = tree_.takeRun(piece.count);
        states_.resize(piece.first + piece.count);
        piece.prepared.resize(piece.count);
        inFlight_ = piece.count;
        pool_.start(piece.count, kRecordBatch,
                    [&piece, &store = tree_.nameStore(), states = states_.data(),
                     bytes = recordBytes_](size_t a, size_t b) {
                        NameWriter names(store);
                        // Every node of the batch is made first, so the run is whole
                        // even when a parse throws.
                        for (size_t i = a; i < b; ++i) ItemTree::MakeNodeInRun(piece.nodes + i);
                        for (size_t i = a; i < b; ++i) {
                            const uint64_t n = piece.first + i;
                            PrepareRecord(piece.bytes.data() + i * bytes, bytes,
                                          static_cast<uint32_t>(n), piece.nodes[i],
                                          piece.prepared[i], states[n], names);
                        }
                    });
    }

    void finish() {
        if (inFlight_ == 0) return;
        struct Made {
            ItemTree& tree;
            size_t count;
            ~Made() { tree.runMade(count); }
        } made{tree_, std::exchange(inFlight_, 0)};
        pool_.wait();
    }

private:
    ItemTree& tree_;
    std::vector<RecordState>& states_;
    const size_t recordBytes_;
    size_t inFlight_ = 0;
    WorkerPool pool_;
};

// Records in table order, read a piece at a time from the $MFT's runs taken
// as one stream, so a record that spans two runs is read whole and every
// record after it keeps its number. While the workers check and parse one
// piece, this thread reads the next; the items join the tree in record order.
void ScanRecords(RecoveryContext& ctx, IndexNames& names) {
    const VolumeInfo& v = ctx.volume;
    const size_t recordBytes = v.mftRecordBytes;
    const uint64_t perRecord = v.sectorsPerMftRecord;
    const uint64_t blockRecords = kMftBlockSectors / perRecord;
    const uint64_t pieceRecords =
        std::max<uint64_t>(kPieceBytes / recordBytes / blockRecords, 1) * blockRecords;
    const uint64_t records = MftStreamSectors(ctx) / perRecord;
    if (records == 0 || !ctx.running()) return;
    ctx.itemTree.reserveRuns(records);
    MftPiece pieces[2];
    for (MftPiece& piece : pieces) piece.bytes.resize(pieceRecords * recordBytes);
    uint64_t next = 0;  // the first record not read yet
    std::exception_ptr readFailure;
    // A piece is read a block at a time: a read that ends the scan leaves the
    // records of the blocks before it, which still join the tree.
    auto read = [&](MftPiece& piece) {
        piece.first = next;
        piece.count = 0;
        piece.lbas.clear();
        std::vector<uint64_t> blockLbas;
        const uint64_t wanted = std::min(records - next, pieceRecords);
        try {
            while (piece.count < wanted) {
                const uint64_t k = std::min(wanted - piece.count, blockRecords);
                ReadMftSectors(ctx, next * perRecord,
                               piece.bytes.data() + piece.count * recordBytes, k * perRecord,
                               &blockLbas);
                piece.lbas.insert(piece.lbas.end(), blockLbas.begin(), blockLbas.end());
                piece.count += k;
                next += k;
            }
        } catch (const AbortException&) {
            readFailure = std::current_exception();
        }
    };
    PiecePreparer preparer(ctx.itemTree, names.records, recordBytes);
    read(pieces[0]);
    if (pieces[0].count > 0) preparer.start(pieces[0]);
    for (size_t k = 0; pieces[k].count > 0; k ^= 1) {
        MftPiece& piece = pieces[k];
        MftPiece& ahead = pieces[k ^ 1];
        ahead.count = 0;
        if (!readFailure && next < records && ctx.running()) read(ahead);
        preparer.finish();
        if (ahead.count > 0) preparer.start(ahead);
        for (uint64_t i = 0; i < piece.count; ++i) {
            // A block at a time, as the scan is paused or stopped (running()
            // holds it at the gate while paused).
            if (i % blockRecords == 0) {
                if (!ctx.running()) {
                    FreeUnjoined(ctx.itemTree, piece, i);
                    preparer.finish();
                    FreeUnjoined(ctx.itemTree, ahead, 0);
                    return;
                }
                ctx.frontend->progress(static_cast<uint32_t>(piece.first + i), ctx.mftRecordCount);
            }
            JoinRecord(ctx, piece.bytes.data() + i * recordBytes, recordBytes,
                       piece.lbas[i * perRecord], static_cast<uint32_t>(piece.first + i),
                       piece.nodes + i, piece.prepared[i], names);
        }
    }
    if (readFailure) std::rethrow_exception(readFailure);
}

}  // namespace

void ScanMft(RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    if (!UsableNtfsGeometry(v) || !ctx.rootItem) return;
    IndexNames names;
    try {
        ScanRecords(ctx, names);
        ApplyIndexNames(ctx, names);
    } catch (const AbortException&) {
    }
}

bool ParseFileRecord(RecoveryContext& ctx, const uint8_t* record, size_t size, ItemNode& node,
                     std::vector<FoundStream>* streams) {
    RecordParse parse;
    parse.ctx = &ctx;
    parse.names = &ctx.itemTree.names();
    return ParseRecord(record, size, node, streams, parse);
}

bool NameFromRecord(RecoveryContext& ctx, const AttrListEntry& entry, ItemNode& node,
                    uint32_t base) {
    std::optional<std::vector<uint8_t>> record = ReadEntryRecord(ctx, entry, base);
    if (!record) return false;
    bool found = false;
    AttributeWalk walk(record->data(), record->size());
    while (auto a = walk.next()) {
        if (a->type > ATTR_FILE_NAME) break;
        if (a->type != ATTR_FILE_NAME) continue;
        LeReader value = ResidentValue(record->data(), record->size(), *a);
        if (IsDosName(value)) continue;
        found = true;
        if (!node.hasName()) TakeFileName(value, node, ctx.itemTree.names());
    }
    return found;
}

bool SizeFromRecord(RecoveryContext& ctx, const AttrListEntry& entry, ItemNode& node,
                    uint32_t base) {
    std::optional<std::vector<uint8_t>> record = ReadEntryRecord(ctx, entry, base);
    if (!record) return false;
    AttributeWalk walk(record->data(), record->size());
    while (auto a = walk.next()) {
        if (a->type != ATTR_DATA) continue;
        if (a->nonResident) {
            if (a->lastVcn == ~uint64_t{0} || a->dataSize == 0 || a->startVcn != 0) return false;
            node.size = a->dataSize;
            return true;
        }
        if (a->valueLength == 0) return false;
        node.size = a->valueLength;
        return true;
    }
    return false;
}

}  // namespace rekovo
