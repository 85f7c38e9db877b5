#include "engine/ntfs/index_names.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>

#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/item_tree.h"
#include "engine/le_reader.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/data_streams.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/index_block.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_time.h"
#include "engine/ntfs/run_list.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

constexpr size_t kRootBlockBytes = 0x08;  // in the index-root value: bytes per INDX block
constexpr size_t kBlockUsaCount = 0x06;   // in an INDX block
// A folder's index is read this far at most: past it, a larger one is damage
// or a folder of hundreds of thousands of files whose slack is not worth the reads.
constexpr uint64_t kMaxIndexAllocationBytes = 16u << 20;
constexpr uint32_t kMaxIndexBlockBytes = 64u << 10;

bool IsFolderIndex(const uint8_t* record, size_t size, const Attribute& a) {
    return AttributeName(record, size, a) == u"$I30";
}

// The folder index's allocation, as its first extent: the one whose runs
// hold the INDX blocks that are read.
bool IsFolderIndexAllocation(const uint8_t* record, size_t size, const Attribute& a) {
    return a.type == ATTR_INDEX_ALLOCATION && a.nonResident && a.startVcn == 0 &&
           IsFolderIndex(record, size, a);
}

// Where each run of a folder's index allocation goes in its bytes.
struct AllocationPiece {
    size_t at = 0;
    size_t bytes = 0;
    uint64_t lba = 0;  // 0: a sparse run, zeros
};

std::vector<AllocationPiece> AllocationPieces(const VolumeInfo& v, const uint8_t* record,
                                              size_t size, const Attribute& a) {
    RunList runs;
    DecodeRunList(AttributeBytes({record, size}, a), a.runListOffset, runs);
    const uint64_t wanted = std::min(a.dataSize, kMaxIndexAllocationBytes);
    std::vector<AllocationPiece> pieces;
    size_t total = 0;
    for (const DataRun& run : runs) {
        if (total >= wanted) break;
        const uint64_t clusters =
            run.lcn == 0 ? run.sparseLength : ClustersOnVolume(v, run.lcn, run.length);
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>(clusters * v.bytesPerCluster, wanted - total));
        pieces.push_back({total, take, run.lcn == 0 ? 0 : ClusterLba(v, run.lcn)});
        total += take;
    }
    return pieces;
}

// The allocation's bytes; none when a plain read failed.
std::optional<std::vector<uint8_t>> AllocationBytes(RecoveryContext& ctx, const uint8_t* record,
                                                    size_t size, const Attribute& a,
                                                    SlackReads reads) {
    const std::vector<AllocationPiece> pieces = AllocationPieces(ctx.volume, record, size, a);
    std::vector<uint8_t> bytes(pieces.empty() ? 0 : pieces.back().at + pieces.back().bytes, 0);
    for (const AllocationPiece& piece : pieces) {
        if (piece.lba == 0) continue;
        if (reads == SlackReads::Recovering)
            ReadSectors(ctx, bytes.data() + piece.at, piece.bytes, piece.lba);
        else if (ReadRaw(ctx, bytes.data() + piece.at, piece.bytes, piece.lba) != 0)
            return std::nullopt;
    }
    return bytes;
}

// The block size an INDX block's update sequence covers; 0 when unknown.
uint32_t IndexBlockBytesOf(const std::vector<uint8_t>& bytes) {
    LeReader r(bytes.data(), bytes.size());
    const uint16_t count = r.u16(kBlockUsaCount);
    return r.equals(0, "INDX") && count > 1 ? (count - 1u) * kUpdateSequenceStride : 0;
}

uint16_t NextSequence(uint16_t sequence) {
    return sequence == 0xFFFF ? 1 : sequence + 1;
}

// Whether the entry's record now holds another file (or a later one that
// was removed too). A record that does not check tells nothing.
bool RecordReused(const std::vector<RecordState>& records, const PackedIndexEntry& e) {
    if (e.record >= records.size() || !records[e.record].checked) return false;
    const RecordState& record = records[e.record];
    if (record.inUse) return record.sequence != e.sequence;
    return !SequenceFollows(e.sequence, record.sequence);
}

void AddOverwritten(RecoveryContext& ctx, const PackedIndexEntry& e) {
    ItemNode* node = ctx.itemTree.newNode();
    node->key = e.record;
    node->parentKey = e.parent;
    node->name = ctx.itemTree.names().keep(e.name());
    node->size = e.size;
    node->creationDate = NtfsTimeToFatDate(e.creationTime);
    node->lastDate = NtfsTimeToFatDate(e.modificationTime);
    node->flags = ITEM_OVERWRITTEN;
    // Its record holds another file now: nothing of it is left to read.
    node->setCondition(FileCondition::Overwritten);
    AttachToParent(ctx, node);
}

void TakeName(RecoveryContext& ctx, ItemNode& node, const PackedIndexEntry& e) {
    UnlinkFromParent(node);
    node.name = ctx.itemTree.names().keep(e.name());
    node.parentKey = e.parent;
    AttachToParent(ctx, &node);
}

}  // namespace

namespace {

// A packed entry: these fields, then the name's units.
struct PackedFields {
    uint32_t record;
    uint32_t parent;
    uint64_t size;
    uint64_t creationTime;
    uint64_t modificationTime;
    uint16_t sequence;
    uint16_t nameUnits;
};

}  // namespace

void PackIndexEntry(const IndexEntry& e, std::vector<uint8_t>& out) {
    if (e.folder) return;
    const PackedFields fields{e.record,
                              e.parent,
                              e.size,
                              e.creationTime,
                              e.modificationTime,
                              e.sequence,
                              static_cast<uint16_t>(e.name.size())};
    const size_t at = out.size();
    const size_t nameBytes = e.name.size() * sizeof(char16_t);
    out.resize(at + sizeof fields + nameBytes);
    std::memcpy(out.data() + at, &fields, sizeof fields);
    std::memcpy(out.data() + at + sizeof fields, e.name.data(), nameBytes);
}

void PackedIndexEntries::append(std::vector<uint8_t>&& packed) {
    if (!packed.empty()) blocks_.push_back(std::move(packed));
}

void PackedIndexEntries::Unpack(const uint8_t*& at, PackedIndexEntry& e) {
    PackedFields fields;
    std::memcpy(&fields, at, sizeof fields);
    at += sizeof fields;
    e.record = fields.record;
    e.parent = fields.parent;
    e.size = fields.size;
    e.creationTime = fields.creationTime;
    e.modificationTime = fields.modificationTime;
    e.sequence = fields.sequence;
    e.nameUnits = fields.nameUnits;
    e.nameBytes = at;
    at += fields.nameUnits * sizeof(char16_t);
}

void HintIndexSlack(const RecoveryContext& ctx, const uint8_t* record, size_t size,
                    ReadHints& hints) {
    if (!UsableNtfsGeometry(ctx.volume)) return;
    AttributeWalk walk(record, size);
    while (auto a = walk.next()) {
        if (IsFolderIndexAllocation(record, size, *a)) {
            for (const AllocationPiece& piece : AllocationPieces(ctx.volume, record, size, *a))
                if (piece.lba != 0) hints.willRead(piece.bytes, piece.lba);
            return;
        }
        if (a->type > ATTR_INDEX_ALLOCATION) return;
    }
}

std::u16string PackedIndexEntry::name() const {
    std::u16string units(nameUnits, u'\0');
    std::memcpy(units.data(), nameBytes, nameUnits * sizeof(char16_t));
    return units;
}

bool GatherIndexSlack(RecoveryContext& ctx, const uint8_t* record, size_t size, SlackReads reads,
                      std::vector<uint8_t>& out) {
    const uint32_t records = ctx.mftRecordCount;
    const size_t outBefore = out.size();
    const SlackEntryAdd pack = [&out](const IndexEntry& e) { PackIndexEntry(e, out); };
    uint32_t blockBytes = 0;
    AttributeWalk walk(record, size);
    while (auto a = walk.next()) {
        if (a->type == ATTR_INDEX_ROOT && !a->nonResident && IsFolderIndex(record, size, *a)) {
            LeReader value = ResidentValue(record, size, *a);
            blockBytes = value.u32(kRootBlockBytes);
            ReadIndexRootSlack(value, records, pack);
        } else if (IsFolderIndexAllocation(record, size, *a)) {
            if (!UsableNtfsGeometry(ctx.volume)) break;
            std::optional<std::vector<uint8_t>> bytes =
                AllocationBytes(ctx, record, size, *a, reads);
            if (!bytes) {
                out.resize(outBefore);
                return false;
            }
            // A large folder's root may sit in another record: the first
            // block's update sequence then tells the block size.
            if (blockBytes == 0) blockBytes = IndexBlockBytesOf(*bytes);
            if (blockBytes == 0 || blockBytes % kUpdateSequenceStride != 0 ||
                blockBytes > kMaxIndexBlockBytes)
                break;
            for (size_t at = 0; at + blockBytes <= bytes->size(); at += blockBytes)
                ReadIndexBlockSlack({bytes->data() + at, blockBytes}, records, pack);
            break;
        } else if (a->type > ATTR_INDEX_ALLOCATION) {
            break;
        }
    }
    // The packed block is kept until the scan ends: no room left over.
    out.shrink_to_fit();
    return true;
}

bool SequenceFollows(uint16_t entry, uint16_t record) {
    return record == entry || record == NextSequence(entry);
}

void ApplyIndexNames(RecoveryContext& ctx, IndexNames& names) {
    std::unordered_set<uint64_t> seen;  // record and sequence of the entries met
    names.entries.forEach([&](const PackedIndexEntry& e) {
        if (!ctx.running()) return false;
        auto nameless = names.nameless.find(e.record);
        const bool named = nameless != names.nameless.end() &&
                           SequenceFollows(e.sequence, nameless->second.sequence);
        const bool reused = RecordReused(names.records, e);
        // Most entries name a record that still holds their file: they
        // give nothing, and neither can a later entry with their record and
        // sequence (the pass only ever takes nameless files away), so they
        // need no place among the entries met.
        if (!named && !reused) return true;
        if (!seen.insert(uint64_t{e.record} << 16 | e.sequence).second) return true;
        if (named) {
            TakeName(ctx, *nameless->second.node, e);
            names.nameless.erase(nameless);
        } else if (e.size > 0) {
            AddOverwritten(ctx, e);
        }
        return true;
    });
}

}  // namespace rekovo
