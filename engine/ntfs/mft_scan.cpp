/*
 * Walks the table in record order and turns base records into items of the tree. ScanMft sets up
 * the block and the index names, ScanRecord decides what becomes of one record, and
 * ParseFileRecord fills a node from its attributes, following an attribute list into other records
 * through RecordSectorOf. ctx.mftRunList must therefore be loaded before a scan. Names from index
 * slack are applied only after the last record, because a folder may come before or after the
 * deleted file it names.
 */
#include "engine/ntfs/mft_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>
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
#include "frontend/frontend.h"

namespace rekovo {
namespace {

constexpr std::array<std::u16string_view, 11> kSystemNames = {
    u"$MFT",    u"$MFTMirr", u"$LogFile", u"$Volume",  u"$AttrDef", u".",
    u"$Bitmap", u"$Boot",    u"$BadClus", u"$Secure", u"$UpCase"};

// Whole names are compared, case included. ParseFileRecord turns away a record that bears one of
// them.
bool IsSystemName(const std::u16string& name) {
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

// State carried from one attribute of a record to the next.
struct RecordParse {
    // Whether the record yields an item. Later attributes can overturn it: a name sets it true,
    // and an index root in a file's record sets it back to false.
    bool result = false;
    bool unnamedDataSeen = false;
    std::vector<FoundStream>* streams = nullptr;  // null: streams are not wanted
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

// Handles one attribute and relies on their order by type: the standard information puts the
// record's flags on the node before the later cases ask whether it is a folder.
Step ParseAttribute(RecoveryContext& ctx, const uint8_t* record, size_t size, const Attribute& a,
                    uint8_t recordFlags, ItemNode& node, RecordParse& parse) {
    // Past the data attributes nothing more is wanted of a file.
    if (parse.unnamedDataSeen && a.type > ATTR_DATA) return Step::Finish;
    LeReader value = ResidentValue(record, size, a);
    switch (a.type) {
        case ATTR_STANDARD_INFORMATION:
            TakeStandardInformation(value, node);
            node.flags = recordFlags;
            return Step::Next;
        case ATTR_ATTRIBUTE_LIST:
            parse.result =
                ApplyAttributeList(ctx, ReadAttributeListOf(ctx, record, size, a), parse.number,
                                   node, node.isFolder() ? nullptr : parse.streams);
            // For a file, the list has already led to name, size and streams. A folder goes on, to
            // reach the index root in this record.
            return parse.result && node.isFolder() ? Step::Next : Step::Finish;
        case ATTR_FILE_NAME:
            // The first name that is not a DOS alias (such as PROGRA~1) wins; further names of the
            // same file are ignored.
            if (!IsDosName(value) && !node.hasName()) {
                TakeFileName(value, node);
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

// Takes one record from raw bytes to an item. The node belongs to this function until it is placed
// or attached, so each way out before that frees it.
void ScanRecord(RecoveryContext& ctx, uint8_t* record, size_t size, uint64_t lba, uint32_t n,
                IndexNames& names) {
    LeReader header(record, size);
    // Extension records make no items of their own; their contents are reached through the base
    // record's attribute list.
    if (header.u64(kRecordBaseReference) != 0) return;
    if (!ValidateFileRecord({record, size})) return;
    ItemNode* node = ctx.itemTree.newNode();
    std::vector<FoundStream> streams;
    if (!ParseFileRecord(ctx, record, size, *node, &streams)) {
        ctx.itemTree.freeNode(node);
        return;
    }
    // A header of the newer layout holds the record's own number, which then serves as the key;
    // otherwise the position in the table stands in when parsing set no key.
    if (header.u16(kRecordUsaOffset) == kUsaOffsetNew)
        node->key = header.u32(kRecordOwnNumber);
    else if (node->key == 0)
        node->key = n;
    // Must be asked before the placeholder fills the name, since the answer is needed again at the
    // end.
    const bool nameless = !node->hasName();
    if (nameless) node->name = PlaceholderName(node->key);
    if (header.u16(kRecordFlags) & RECORD_DIRECTORY) {
        // Slack entries are gathered even from a folder that PlaceFolder then turns away.
        GatherIndexSlack(ctx, record, size, names);
        PlaceFolder(ctx, node);
        return;
    }
    node->recordLba = lba;
    // Comes ahead of the size test because a file with an empty unnamed stream can still hold data
    // in named ones.
    AttachStreams(ctx, *node, streams);
    if (node->size == 0) {
        ctx.itemTree.freeNode(node);
        return;
    }
    AttachToParent(ctx, node);
    if (!node->isPresent()) CheckDeletedRecord(ctx, record, size, *node);
    // The map keeps a bare pointer to the node, which must stay alive until ApplyIndexNames has
    // run. The sequence is kept with it to tell this file from others that used the same record.
    if (nameless && !node->isPresent())
        names.nameless[node->key] = {node, header.u16(kRecordSequence)};
}

// Records in table order, read a block at a time from the $MFT's runs taken
// as one stream, so a record that spans two runs is read whole and every
// record after it keeps its number.
void ScanRecords(RecoveryContext& ctx, std::vector<uint8_t>& block, IndexNames& names) {
    const VolumeInfo& v = ctx.volume;
    const size_t recordBytes = v.mftRecordBytes;
    const uint64_t perRecord = v.sectorsPerMftRecord;
    const uint64_t blockRecords = block.size() / recordBytes;
    // Counted from the runs, so each read below stays within the stream and `lbas` gets one entry
    // for every sector read; indexing it by record depends on that.
    const uint64_t records = MftStreamSectors(ctx) / perRecord;
    std::vector<uint64_t> lbas;
    uint64_t n = 0;
    while (n < records && ctx.running()) {
        uint64_t k = std::min(records - n, blockRecords);
        ReadMftSectors(ctx, n * perRecord, block.data(), k * perRecord, &lbas);
        ctx.frontend->progress(static_cast<uint32_t>(n), ctx.mftRecordCount);
        // `lbas` goes by sector, so a record takes the entry of its first one: with 2 sectors per
        // record, record 3 of the block takes lbas[6]. Both `i` and `n` advance, which keeps the
        // table number right across blocks.
        for (uint64_t i = 0; i < k; ++i, ++n)
            ScanRecord(ctx, block.data() + i * recordBytes, recordBytes, lbas[i * perRecord],
                       static_cast<uint32_t>(n), names);
    }
}

}  // namespace

void ScanMft(RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    if (!UsableNtfsGeometry(v) || !ctx.rootItem)
        return;
    // Sized to a whole number of records, so none is split between two reads.
    std::vector<uint8_t> block(size_t{kMftBlockSectors / v.sectorsPerMftRecord} * v.mftRecordBytes);
    IndexNames names;
    try {
        // An abort in here also skips ApplyIndexNames: the items found stay, and nameless files
        // keep their placeholder names.
        ScanRecords(ctx, block, names);
        ApplyIndexNames(ctx, names);
    } catch (const AbortException&) {
    }
}

bool ParseFileRecord(RecoveryContext& ctx, const uint8_t* record, size_t size, ItemNode& node,
                     std::vector<FoundStream>* streams) {
    LeReader header(record, size);
    uint8_t recordFlags = header.u16(kRecordFlags) & (RECORD_IN_USE | RECORD_DIRECTORY);
    RecordParse parse;
    parse.streams = streams;
    // Left at 0 for the older header layout, which turns off the owner test in ReadEntryRecord.
    if (header.u16(kRecordUsaOffset) == kUsaOffsetNew) parse.number = header.u32(kRecordOwnNumber);
    AttributeWalk walk(record, size);
    while (auto a = walk.next())
        if (ParseAttribute(ctx, record, size, *a, recordFlags, node, parse) == Step::Finish) break;
    // The root folder is its own parent, so such a record makes no item. Key 0 means no key was
    // set and is not compared.
    bool selfParent = node.key != 0 && node.key == node.parentKey;
    if ((node.hasName() && IsSystemName(node.name)) || selfParent) {
        node.name.clear();
        if (streams) streams->clear();
        return false;
    }
    if (!parse.result && streams) streams->clear();
    return parse.result;
}

bool NameFromRecord(RecoveryContext& ctx, const AttrListEntry& entry, ItemNode& node,
                    uint32_t base) {
    std::optional<std::vector<uint8_t>> record = ReadEntryRecord(ctx, entry, base);
    if (!record) return false;
    bool found = false;
    AttributeWalk walk(record->data(), record->size());
    while (auto a = walk.next()) {
        // Attributes are sorted by type, so no file name follows once a higher type is met.
        if (a->type > ATTR_FILE_NAME) break;
        if (a->type != ATTR_FILE_NAME) continue;
        LeReader value = ResidentValue(record->data(), record->size(), *a);
        if (IsDosName(value)) continue;
        // Set even when the node already has a name: the result speaks of the record, not of
        // whether the name was taken.
        found = true;
        if (!node.hasName()) TakeFileName(value, node);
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
