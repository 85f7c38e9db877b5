#include "engine/ntfs/mft_scan.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "disk/aligned_buffer.h"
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
#include "engine/sector_reader.h"
#include "engine/work_threads.h"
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
    // The base record may be listed in its own list and has no base reference, so it is exempt
    // from the owner test. With base 50, an entry for record 90 is refused when that record names
    // 72 as its base.
    if (base != 0 && e.recordNumber != base && owner != base) return std::nullopt;
    return record;
}

void StreamFromRecord(RecoveryContext& ctx, const AttrListEntry& e, uint32_t base,
                      std::vector<FoundStream>& streams) {
    std::optional<std::vector<uint8_t>> record = ReadEntryRecord(ctx, e, base);
    // The size of 0 is a placeholder that StreamSizeInRecord fills in; a stream it does not find
    // is left out.
    FoundStream stream{e.name, 0};
    if (record && StreamSizeInRecord(record->data(), record->size(), e.name, stream.size))
        AddFoundStream(streams, std::move(stream));
}

// The name and size of a file spread over several records, and its named
// streams when asked for. A damaged list may name one record thousands of
// times: each is read for a name once.
bool ApplyAttributeList(RecoveryContext& ctx, const std::vector<AttrListEntry>& entries,
                        uint32_t base, ItemNode& node, std::vector<FoundStream>* streams) {
    // The size step overwrites what the name step put here, so a file whose name was found but
    // whose size was not gives false.
    bool found = false;
    bool sized = false;
    std::set<uint32_t> readForName;
    for (const AttrListEntry& e : entries) {
        // A name is looked for only until one is taken or the size step has run; in a list sorted
        // by type, names come ahead of data.
        if (e.type == ATTR_FILE_NAME && !node.hasName() && !sized) {
            if (readForName.insert(e.recordNumber).second)
                found = NameFromRecord(ctx, e, node, base);
        } else if (e.isUnnamedData() && e.startVcn == 0) {
            // The first unnamed entry at VCN 0 decides, even when its record gave no size; repeats
            // are passed over without another read.
            if (sized) continue;
            found = SizeFromRecord(ctx, e, node, base);
            sized = true;
            if (!streams) return found;
        } else if (streams && e.type == ATTR_DATA && e.startVcn == 0) {
            // Later extents of a stream (VCN above 0) do not tell its size, so only the one at 0
            // is followed.
            StreamFromRecord(ctx, e, base, *streams);
        } else if (e.type > ATTR_DATA) {
            break;
        }
    }
    return found;
}

// What the attribute walk does after one attribute; Finish ends it with RecordParse::result as it
// stands.
enum class Step { Next, Finish };

struct RecordParse {
    // Null while records are parsed on several threads: nothing is read from
    // the volume then, and a record that needs more reads says so.
    RecoveryContext* ctx = nullptr;
    bool needsReads = false;
    bool result = false;
    bool unnamedDataSeen = false;
    std::vector<FoundStream>* streams = nullptr;  // null: streams are not wanted
    NameWriter* names = nullptr;                  // keeps the name taken
    uint32_t number = 0;                          // the record's own number; 0 when not told
};

// A file's data attributes: the unnamed one gives its size; named ones
// (looked at only when streams are wanted) are its streams.
Step ParseData(const uint8_t* record, size_t size, const Attribute& a, ItemNode& node,
               RecordParse& parse) {
    if (!a.isUnnamedData()) {
        // Of a non-resident stream, only the extent at VCN 0 carries the size. A resident one has
        // its length in the attribute itself.
        if (parse.streams && !node.isFolder() && (!a.nonResident || a.startVcn == 0))
            AddFoundStream(*parse.streams, {AttributeName(record, size, a),
                                            a.nonResident ? a.dataSize : a.valueLength});
        return Step::Next;
    }
    if (parse.unnamedDataSeen) return Step::Next;
    // Unnamed data in a folder's record ends the walk with no item.
    parse.result = !node.isFolder();
    if (!parse.result) return Step::Finish;
    node.size = a.nonResident ? a.dataSize : a.valueLength;
    parse.unnamedDataSeen = true;
    // Named streams sort behind the unnamed one, so the walk goes on only when they are wanted.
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

// Returns the node that stands for the folder in the tree. When another one already has that
// place, it takes over the new node's fields and the new node is freed, so the caller must go on
// with the returned pointer only.
ItemNode* MergeIntoFolder(RecoveryContext& ctx, ItemNode* node) {
    ItemNode* folder = FindOrInsertFolder(ctx, node);
    if (folder == node) return node;
    folder->lastDate = node->lastDate;
    folder->creationDate = node->creationDate;
    folder->key = node->key;
    folder->flags = node->flags;
    folder->name = node->name;
    // A record that tells no parent must not wipe out one already known.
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
    // With its parent unknown, the folder stays where FindOrInsertFolder left it.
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
    // A folder's slack entries, packed; gathered on the worker unless one of
    // its reads failed there.
    bool slackGathered = false;
    std::vector<uint8_t> slack;
    std::vector<FoundStream> streams;
    // A deleted file's clusters, counted on the worker when its record holds
    // all its runs.
    std::optional<ClusterUse> deletedUse;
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

bool IsFolderRecord(const uint8_t* record, size_t size) {
    return (LeReader(record, size).u16(kRecordFlags) & RECORD_DIRECTORY) != 0;
}

// Checks record `n` in place and parses what needs no read with recovery:
// a folder's INDX blocks are read plainly. Changes nothing shared, so
// records are prepared on several threads.
void PrepareRecord(RecoveryContext& ctx, uint8_t* record, size_t size, uint32_t n, ItemNode& node,
                   PreparedRecord& out, RecordState& state, NameWriter& names) {
    out.yield = RecordYield::Nothing;
    out.nameless = false;
    out.slackGathered = false;
    out.slack.clear();
    out.streams.clear();
    out.deletedUse.reset();
    LeReader header(record, size);
    const bool extension = header.u64(kRecordBaseReference) != 0;
    state.checked = ValidateFileRecord({record, size});
    state.sequence = header.u16(kRecordSequence);
    state.inUse = (header.u16(kRecordFlags) & RECORD_IN_USE) != 0;
    if (extension || !state.checked) return;
    RecordParse parse;
    parse.names = &names;
    const bool item = ParseRecord(record, size, node, &out.streams, parse);
    if (parse.needsReads)
        out.yield = RecordYield::NeedsReads;
    else if (item)
        NameAndKeyItem(header, n, node, out, names);
    if (out.yield == RecordYield::Item && !IsFolderRecord(record, size) && !node.isPresent() &&
        node.size != 0)
        out.deletedUse = CountDeletedRecord(ctx, record, size, node.size);
}

// A folder's slack is gathered on the worker. A record that needs more
// reads is most often a large folder: its slack is gathered too, and
// dropped if the join finds no item.
bool WantsSlack(const uint8_t* record, size_t size, const PreparedRecord& prepared) {
    return prepared.yield != RecordYield::Nothing && IsFolderRecord(record, size);
}

// Puts a prepared record's item into the tree, in record order: this part
// reads the volume with recovery (attribute lists, folder indexes a worker
// could not read, deleted files' extension records) and changes the tree.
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
    if (IsFolderRecord(record, size)) {
        if (!prepared.slackGathered)
            GatherIndexSlack(ctx, record, size, SlackReads::Recovering, prepared.slack);
        names.entries.append(std::move(prepared.slack));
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
    if (prepared.deletedUse)
        RecordDeletedUse(ctx, *node, *prepared.deletedUse);
    else if (!node->isPresent())
        CheckDeletedRecord(ctx, record, size, *node);
    if (prepared.nameless && !node->isPresent())
        names.nameless[node->key] = {node, LeReader(record, size).u16(kRecordSequence)};
}

// The $MFT is read this much at a time by a worker: large reads, yet small
// enough that the piece the join waits for is seldom far behind the others
// (a piece of many folders reads their INDX blocks too).
constexpr size_t kPieceBytes = 1u << 18;
// Pieces handed out ahead of the join, per worker.
constexpr unsigned kPiecesPerWorker = 4;

// How the $MFT is cut into pieces.
struct MftLayout {
    size_t recordBytes = 0;
    uint64_t perRecord = 0;     // sectors per record
    uint64_t blockRecords = 0;  // records per block, the unit of reading with recovery
    uint64_t pieceRecords = 0;  // a whole number of blocks
    uint64_t records = 0;
};

MftLayout LayoutOf(const RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    MftLayout layout;
    layout.recordBytes = v.mftRecordBytes;
    layout.perRecord = v.sectorsPerMftRecord;
    layout.blockRecords = kMftBlockSectors / layout.perRecord;
    layout.pieceRecords =
        std::max<uint64_t>(kPieceBytes / layout.recordBytes / layout.blockRecords, 1) *
        layout.blockRecords;
    layout.records = MftStreamSectors(ctx) / layout.perRecord;
    return layout;
}

// One piece of the $MFT: its bytes, the LBA of each sector, a node per record.
struct MftPiece {
    AlignedBuffer bytes;
    std::vector<uint64_t> lbas;
    std::vector<PreparedRecord> prepared;
    std::vector<RecordState> states;
    ItemNode* nodes = nullptr;
    uint64_t first = 0;  // number of its first record
    uint64_t count = 0;
    uint64_t joined = 0;      // records handed to the tree
    bool readFailed = false;  // a plain read failed: read again with recovery
    std::exception_ptr failure;

    uint8_t* record(const MftLayout& layout, uint64_t i) {
        return bytes.data() + i * layout.recordBytes;
    }
};

// The folders' INDX blocks, and what the records' attribute lists will
// need on the join, are asked of the device all at once before the first
// block is read: one after another, a folder at a time, these small
// scattered reads kept the device waiting on each.
void PrepareRecords(RecoveryContext& ctx, const MftLayout& layout, MftPiece& piece,
                    NameWriter& names) {
    std::vector<uint32_t> needingReads;  // records with an attribute list or a folder's slack
    for (uint64_t i = 0; i < piece.count; ++i) {
        PrepareRecord(ctx, piece.record(layout, i), layout.recordBytes,
                      static_cast<uint32_t>(piece.first + i), piece.nodes[i], piece.prepared[i],
                      piece.states[i], names);
        const PreparedRecord& prepared = piece.prepared[i];
        if (prepared.yield == RecordYield::NeedsReads ||
            WantsSlack(piece.record(layout, i), layout.recordBytes, prepared))
            needingReads.push_back(static_cast<uint32_t>(i));
    }
    ReadHints hints(ctx);
    for (uint32_t i : needingReads) {
        const uint8_t* record = piece.record(layout, i);
        if (piece.prepared[i].yield == RecordYield::NeedsReads)
            HintAttributeListReads(ctx, record, layout.recordBytes, hints);
        if (WantsSlack(record, layout.recordBytes, piece.prepared[i]))
            HintIndexSlack(ctx, record, layout.recordBytes, hints);
    }
    for (uint32_t i : needingReads) {
        PreparedRecord& prepared = piece.prepared[i];
        if (WantsSlack(piece.record(layout, i), layout.recordBytes, prepared))
            prepared.slackGathered =
                GatherIndexSlack(ctx, piece.record(layout, i), layout.recordBytes,
                                 SlackReads::Plain, prepared.slack);
    }
}

// On a worker: reads the piece with plain reads and prepares its records,
// their names kept in the tree's store through a writer of its own. Every
// node is made first, so the run is whole whatever happens next.
void ReadAndPrepare(RecoveryContext& ctx, const MftLayout& layout, MftPiece& piece,
                    NameStore& store) {
    for (uint64_t i = 0; i < piece.count; ++i) ItemTree::MakeNodeInRun(piece.nodes + i);
    try {
        piece.readFailed =
            !ReadMftSectorsPlain(ctx, piece.first * layout.perRecord, piece.bytes.data(),
                                 piece.count * layout.perRecord, &piece.lbas);
        NameWriter names(store);
        if (!piece.readFailed) PrepareRecords(ctx, layout, piece, names);
    } catch (...) {
        piece.failure = std::current_exception();
    }
}

// On a worker: the piece's memory is made the first time it goes out, so the
// scan thread does not zero every piece before the workers can start. When
// that fails the nodes are still made, so the run is whole.
void ReadPiece(RecoveryContext& ctx, const MftLayout& layout, MftPiece& piece, NameStore& store) {
    if (piece.bytes.size() == 0) {
        try {
            piece.bytes = AlignedBuffer(layout.pieceRecords * layout.recordBytes);
            piece.prepared.resize(layout.pieceRecords);
            piece.states.resize(layout.pieceRecords);
        } catch (...) {
            for (uint64_t i = 0; i < piece.count; ++i) ItemTree::MakeNodeInRun(piece.nodes + i);
            piece.failure = std::current_exception();
            return;
        }
    }
    ReadAndPrepare(ctx, layout, piece, store);
}

// The nodes of a piece's records from `first` on, made but not joined.
void FreeUnjoined(ItemTree& tree, MftPiece& piece, uint64_t first) {
    for (uint64_t i = first; i < piece.count; ++i) tree.freeNode(piece.nodes + i);
    piece.count = first;
}

// A piece whose plain read failed, read again a block at a time with
// recovery on this thread, as a read that ends the scan leaves the records
// of the blocks before it, which still join the tree. Returns what ended
// the scan, if anything did.
std::exception_ptr ReadAgainWithRecovery(RecoveryContext& ctx, const MftLayout& layout,
                                         ItemTree& tree, MftPiece& piece) {
    std::exception_ptr ended;
    std::vector<uint64_t> blockLbas;
    piece.lbas.clear();
    uint64_t read = 0;
    try {
        while (read < piece.count) {
            const uint64_t k = std::min(piece.count - read, layout.blockRecords);
            ReadMftSectors(ctx, (piece.first + read) * layout.perRecord, piece.record(layout, read),
                           k * layout.perRecord, &blockLbas);
            piece.lbas.insert(piece.lbas.end(), blockLbas.begin(), blockLbas.end());
            read += k;
        }
    } catch (const AbortException&) {
        ended = std::current_exception();
    }
    FreeUnjoined(tree, piece, read);
    PrepareRecords(ctx, layout, piece, tree.names());
    return ended;
}

// Hands the pieces of the $MFT to the workers, as many ahead as the ring
// holds, and takes them back in record order. Whatever happens, every piece
// handed out is waited for and its nodes are the tree's or freed.
class PieceRing {
public:
    PieceRing(RecoveryContext& ctx, const MftLayout& layout)
        : ctx_(ctx),
          layout_(layout),
          pieces_(kPiecesPerWorker * DefaultWorkerThreads() + 2, DefaultWorkerThreads(),
                  [this, &store = ctx.itemTree.nameStore()](MftPiece& piece) {
                      ReadPiece(ctx_, layout_, piece, store);
                  }) {}
    PieceRing(const PieceRing&) = delete;
    PieceRing& operator=(const PieceRing&) = delete;
    ~PieceRing() {
        if (current_) FreeUnjoined(ctx_.itemTree, *current_, current_->joined);
        while (!pieces_.empty()) FreeUnjoined(ctx_.itemTree, takeBack(), 0);
    }

    // The next piece in record order, read and prepared (unless its read
    // failed); null when the $MFT is done. The piece given before is free
    // again.
    MftPiece* next() {
        current_ = nullptr;
        fill();
        if (pieces_.empty()) return nullptr;
        current_ = &takeBack();
        return current_;
    }

private:
    void fill() {
        // One piece stays out of the ring's turn: the one being joined.
        while (next_ < layout_.records && pieces_.handedOut() + 1 < pieces_.size()) {
            MftPiece& piece = pieces_.nextFree();
            piece.first = next_;
            piece.count = std::min(layout_.records - next_, layout_.pieceRecords);
            piece.joined = 0;
            piece.readFailed = false;
            piece.failure = nullptr;
            piece.nodes = ctx_.itemTree.takeRun(piece.count);
            next_ += piece.count;
            pieces_.handOutNext();
        }
    }

    MftPiece& takeBack() {
        MftPiece& piece = pieces_.takeBack();
        ctx_.itemTree.runMade(piece.count);
        return piece;
    }

    RecoveryContext& ctx_;
    const MftLayout layout_;
    uint64_t next_ = 0;  // the first record not handed out yet
    MftPiece* current_ = nullptr;
    JobRing<MftPiece> pieces_;
};

// Records in table order, read a piece at a time from the $MFT's runs taken
// as one stream, so a record that spans two runs is read whole and every
// record after it keeps its number. The workers read and prepare the pieces
// ahead; this thread joins the items into the tree in record order.
void ScanRecords(RecoveryContext& ctx, IndexNames& names) {
    const MftLayout layout = LayoutOf(ctx);
    if (layout.records == 0 || !ctx.running()) return;
    ctx.itemTree.reserveRuns(layout.records);
    PieceRing ring(ctx, layout);
    while (MftPiece* piece = ring.next()) {
        if (piece->failure) std::rethrow_exception(piece->failure);
        std::exception_ptr readFailure;
        if (piece->readFailed)
            readFailure = ReadAgainWithRecovery(ctx, layout, ctx.itemTree, *piece);
        names.records.insert(names.records.end(), piece->states.begin(),
                             piece->states.begin() + static_cast<ptrdiff_t>(piece->count));
        for (uint64_t i = 0; i < piece->count; ++i) {
            // A block at a time, as the scan is paused or stopped (running()
            // holds it at the gate while paused).
            if (i % layout.blockRecords == 0) {
                if (!ctx.running()) return;
                ctx.frontend->progress(static_cast<uint32_t>(piece->first + i), ctx.mftRecordCount);
            }
            // The node is the tree's from here on, whatever the join throws.
            piece->joined = i + 1;
            JoinRecord(ctx, piece->record(layout, i), layout.recordBytes,
                       piece->lbas[i * layout.perRecord], static_cast<uint32_t>(piece->first + i),
                       piece->nodes + i, piece->prepared[i], names);
        }
        if (readFailure) std::rethrow_exception(readFailure);
    }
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
        // The first data attribute settles the answer either way; later ones are not tried, and on
        // false node.size is left as it was.
        if (a->type != ATTR_DATA) continue;
        if (a->nonResident) {
            // A last VCN of all ones marks an attribute with no clusters, and an extent that
            // starts past VCN 0 does not carry the size.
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
