#include "engine/ntfs/mft_scan.h"

#include <algorithm>
#include <array>
#include <optional>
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
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/mft_stream.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "frontend/frontend.h"

namespace rekovo {
namespace {

constexpr std::array<std::u16string_view, 11> kSystemNames = {
    u"$MFT",    u"$MFTMirr", u"$LogFile", u"$Volume",  u"$AttrDef", u".",
    u"$Bitmap", u"$Boot",    u"$BadClus", u"$Secure", u"$UpCase"};

bool IsSystemName(const std::u16string& name) {
    return std::find(kSystemNames.begin(), kSystemNames.end(), name) != kSystemNames.end();
}

std::optional<std::vector<uint8_t>> ReadEntryRecord(RecoveryContext& ctx, const AttrListEntry& e) {
    std::optional<uint64_t> lba = RecordSectorOf(ctx, e.recordNumber);
    std::vector<uint8_t> record;
    if (!lba || !ReadFileRecord(ctx, *lba, record)) return std::nullopt;
    return record;
}

// The name and size of a file spread over several records.
bool ApplyAttributeList(RecoveryContext& ctx, const std::vector<AttrListEntry>& entries,
                        ItemNode& node) {
    bool found = false;
    for (const AttrListEntry& e : entries) {
        if (e.type == ATTR_FILE_NAME && !node.hasName()) {
            found = NameFromRecord(ctx, e, node);
        } else if (e.isUnnamedData() && e.startVcn == 0) {
            return SizeFromRecord(ctx, e, node);
        } else if (e.type > ATTR_DATA) {
            break;
        }
    }
    return found;
}

enum class Step { Next, Finish };

Step ParseAttribute(RecoveryContext& ctx, const uint8_t* record, size_t size, const Attribute& a,
                    uint8_t recordFlags, ItemNode& node, bool& result) {
    LeReader value = ResidentValue(record, size, a);
    switch (a.type) {
        case ATTR_STANDARD_INFORMATION:
            TakeStandardInformation(value, node);
            node.flags = recordFlags;
            return Step::Next;
        case ATTR_ATTRIBUTE_LIST:
            result = ApplyAttributeList(ctx, ReadAttributeListOf(ctx, record, size, a), node);
            return result && node.isFolder() ? Step::Next : Step::Finish;
        case ATTR_FILE_NAME:
            if (!IsDosName(value) && !node.hasName()) {
                TakeFileName(value, node);
                result = true;
            }
            return Step::Next;
        case ATTR_DATA:
            if (!a.isUnnamedData()) return Step::Next;
            result = !node.isFolder();
            if (result) node.size = a.nonResident ? a.dataSize : a.valueLength;
            return Step::Finish;
        case ATTR_INDEX_ROOT:
            if (node.isFolder())
                TakeIndexRootKey(value, node);
            else
                result = false;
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

void ScanRecord(RecoveryContext& ctx, uint8_t* record, size_t size, uint64_t lba, uint32_t n) {
    LeReader header(record, size);
    if (header.u64(kRecordBaseReference) != 0) return;
    if (!ValidateFileRecord({record, size})) return;
    ItemNode* node = ctx.itemTree.newNode();
    if (!ParseFileRecord(ctx, record, size, *node)) {
        ctx.itemTree.freeNode(node);
        return;
    }
    if (header.u16(kRecordUsaOffset) == kUsaOffsetNew)
        node->key = header.u32(kRecordOwnNumber);
    else if (node->key == 0)
        node->key = n;
    if (!node->hasName()) node->name = PlaceholderName(node->key);
    if (header.u16(kRecordFlags) & RECORD_DIRECTORY) {
        PlaceFolder(ctx, node);
    } else if (node->size == 0) {
        ctx.itemTree.freeNode(node);
    } else {
        node->recordLba = lba;
        AttachToParent(ctx, node);
        if (!node->isPresent()) CheckDeletedRecord(ctx, record, size, *node);
    }
}

// Records in table order, read a block at a time from the $MFT's runs taken
// as one stream, so a record that spans two runs is read whole and every
// record after it keeps its number.
void ScanRecords(RecoveryContext& ctx, std::vector<uint8_t>& block) {
    const VolumeInfo& v = ctx.volume;
    const size_t recordBytes = v.mftRecordBytes;
    const uint64_t perRecord = v.sectorsPerMftRecord;
    const uint64_t blockRecords = block.size() / recordBytes;
    const uint64_t records = MftStreamSectors(ctx) / perRecord;
    std::vector<uint64_t> lbas;
    uint64_t n = 0;
    while (n < records && ctx.running()) {
        uint64_t k = std::min(records - n, blockRecords);
        ReadMftSectors(ctx, n * perRecord, block.data(), k * perRecord, &lbas);
        ctx.frontend->progress(static_cast<uint32_t>(n), ctx.mftRecordCount);
        for (uint64_t i = 0; i < k; ++i, ++n)
            ScanRecord(ctx, block.data() + i * recordBytes, recordBytes, lbas[i * perRecord],
                       static_cast<uint32_t>(n));
    }
}

}  // namespace

void ScanMft(RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    if (!UsableNtfsGeometry(v) || !ctx.rootItem)
        return;
    std::vector<uint8_t> block(size_t{kMftBlockSectors / v.sectorsPerMftRecord} * v.mftRecordBytes);
    try {
        ScanRecords(ctx, block);
    } catch (const AbortException&) {
    }
}

bool ParseFileRecord(RecoveryContext& ctx, const uint8_t* record, size_t size, ItemNode& node) {
    LeReader header(record, size);
    uint8_t recordFlags = header.u16(kRecordFlags) & (RECORD_IN_USE | RECORD_DIRECTORY);
    bool result = false;
    AttributeWalk walk(record, size);
    while (auto a = walk.next())
        if (ParseAttribute(ctx, record, size, *a, recordFlags, node, result) == Step::Finish) break;
    bool selfParent = node.key != 0 && node.key == node.parentKey;
    if ((node.hasName() && IsSystemName(node.name)) || selfParent) {
        node.name.clear();
        return false;
    }
    return result;
}

bool NameFromRecord(RecoveryContext& ctx, const AttrListEntry& entry, ItemNode& node) {
    std::optional<std::vector<uint8_t>> record = ReadEntryRecord(ctx, entry);
    if (!record) return false;
    bool found = false;
    AttributeWalk walk(record->data(), record->size());
    while (auto a = walk.next()) {
        if (a->type > ATTR_FILE_NAME) break;
        if (a->type != ATTR_FILE_NAME) continue;
        LeReader value = ResidentValue(record->data(), record->size(), *a);
        if (IsDosName(value)) continue;
        found = true;
        if (!node.hasName()) TakeFileName(value, node);
    }
    return found;
}

bool SizeFromRecord(RecoveryContext& ctx, const AttrListEntry& entry, ItemNode& node) {
    std::optional<std::vector<uint8_t>> record = ReadEntryRecord(ctx, entry);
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
