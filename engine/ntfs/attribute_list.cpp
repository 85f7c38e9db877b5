/*
 * Finds a record's attribute list, brings its bytes into memory and splits them into entries. A
 * resident list is parsed straight from the record; a non-resident one is first gathered from its
 * clusters through the decoded run list. A second path makes the same choice ahead of the real
 * reads, but only passes ranges to ReadHints. Both paths cap the size of a non-resident list at
 * kMaxAttributeListBytes, so a damaged size does not decide how much is read.
 */
#include "engine/ntfs/attribute_list.h"

#include <algorithm>
#include <optional>
#include <set>

#include "engine/context/recovery_context.h"
#include "engine/le_reader.h"
#include "engine/ntfs/attribute_list_layout.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/run_list.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

namespace entry = attribute_list_entry;

// The clusters of a non-resident list, read whole so that entries crossing a
// cluster boundary stay intact.
std::vector<uint8_t> NonResidentBytes(RecoveryContext& ctx, const uint8_t* record, size_t size,
                                      const Attribute& a) {
    const VolumeInfo& v = ctx.volume;
    std::vector<uint8_t> bytes;
    if (!UsableNtfsGeometry(v)) return bytes;
    RunList runs;
    DecodeRunList(AttributeBytes({record, size}, a), a.runListOffset, runs);
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(a.dataSize, kMaxAttributeListBytes));
    for (const DataRun& run : runs) {
        if (run.lcn == 0) continue;
        uint64_t clusters = ClustersOnVolume(v, run.lcn, run.length);
        // Reading stops with the cluster that reaches the wanted size: for 5000 bytes in 4096-byte
        // clusters two are read, and the 8192 bytes are cut to 5000 below, so that the slack is
        // not parsed as entries.
        for (uint64_t c = 0; c < clusters && bytes.size() < wanted; ++c) {
            size_t at = bytes.size();
            bytes.resize(at + v.bytesPerCluster, 0);
            ReadSectors(ctx, bytes.data() + at, v.bytesPerCluster, ClusterLba(v, run.lcn + c));
        }
    }
    bytes.resize(std::min(bytes.size(), wanted));
    return bytes;
}

void HintListClusters(const RecoveryContext& ctx, const uint8_t* record, size_t size,
                      const Attribute& a, ReadHints& hints) {
    const VolumeInfo& v = ctx.volume;
    RunList runs;
    DecodeRunList(AttributeBytes({record, size}, a), a.runListOffset, runs);
    uint64_t left = std::min<uint64_t>(a.dataSize, kMaxAttributeListBytes);
    for (const DataRun& run : runs) {
        if (left == 0) return;
        if (run.lcn == 0) continue;
        // Cutting to what is left keeps the subtraction below from wrapping. For 5000 bytes in two
        // one-cluster runs of 4096 bytes, the hints are 4096 and then 904.
        const uint64_t bytes =
            std::min<uint64_t>(ClustersOnVolume(v, run.lcn, run.length) * v.bytesPerCluster, left);
        hints.willRead(static_cast<size_t>(bytes), ClusterLba(v, run.lcn));
        left -= bytes;
    }
}

void HintListedRecords(const RecoveryContext& ctx, const std::vector<AttrListEntry>& entries,
                       ReadHints& hints) {
    const size_t recordBytes = size_t{ctx.volume.sectorsPerMftRecord} * ctx.volume.bytesPerSector;
    std::set<uint32_t> hinted;  // a damaged list may name one record thousands of times
    for (const AttrListEntry& e : entries) {
        // Relies on entries being sorted by type: nothing after the first higher type is looked
        // at.
        if (e.type > ATTR_DATA) return;
        // The scan reads other records for a name and for data only.
        if (e.type != ATTR_FILE_NAME && e.type != ATTR_DATA) continue;
        if (!hinted.insert(e.recordNumber).second) continue;
        if (std::optional<uint64_t> lba = RecordSectorOf(ctx, e.recordNumber))
            hints.willRead(recordBytes, *lba);
    }
}

}  // namespace

void HintAttributeListReads(const RecoveryContext& ctx, const uint8_t* record, size_t size,
                            ReadHints& hints) {
    // Both helpers compute with the volume's sizes without testing them, so this test has to come
    // first.
    if (!UsableNtfsGeometry(ctx.volume)) return;
    AttributeWalk walk(record, size);
    while (auto a = walk.next()) {
        if (a->type > ATTR_ATTRIBUTE_LIST) return;
        if (a->type != ATTR_ATTRIBUTE_LIST) continue;
        if (a->nonResident) {
            HintListClusters(ctx, record, size, *a, hints);
        } else {
            LeReader value = ResidentValue(record, size, *a);
            HintListedRecords(ctx, ParseAttributeListEntries(value.data(), value.size()), hints);
        }
        return;
    }
}

bool HasAttributeList(const uint8_t* record, size_t size) {
    AttributeWalk walk(record, size);
    while (auto a = walk.next()) {
        if (a->type == ATTR_ATTRIBUTE_LIST) return true;
        // Type 0x10 lets the search go on, while 0x30 or an unknown type such as 0x18 ends it,
        // which spares walking the rest of the record.
        if (!IsKnownAttributeType(a->type) || a->type > ATTR_ATTRIBUTE_LIST) return false;
    }
    return false;
}

std::vector<AttrListEntry> ParseAttributeListEntries(const uint8_t* bytes, size_t size) {
    LeReader r(bytes, size);
    std::vector<AttrListEntry> entries;
    size_t offset = 0;
    while (r.fits(offset, entry::kHeaderBytes)) {
        AttrListEntry e;
        e.type = r.u32(offset + entry::kType);
        uint16_t length = r.u16(offset + entry::kLength);
        // A length below the 26 header bytes is refused too; a length of 0 would otherwise repeat
        // the same entry without end. Entries parsed before the break are still returned.
        if (!IsKnownAttributeType(e.type) || length < entry::kHeaderBytes ||
            !r.fits(offset, length))
            break;
        e.nameLength = r.u8(offset + entry::kNameLength);
        e.nameOffset = r.u8(offset + entry::kNameOffset);
        e.startVcn = r.u64(offset + entry::kStartVcn);
        e.recordNumber = r.u32(offset + entry::kRecord);
        e.attributeId = r.u16(offset + entry::kAttributeId);
        if (e.type == ATTR_DATA && !e.isUnnamedData()) {
            // A reader over this entry alone keeps a damaged name from running into the next one:
            // 4 units at offset 26 need 34 bytes, so an entry of 32 cannot supply them all.
            LeReader own = r.bytes(offset, length);
            own.utf16(e.nameOffset, e.nameLength, e.name);
        }
        entries.push_back(e);
        offset += length;
    }
    return entries;
}

std::vector<AttrListEntry> ReadAttributeListOf(RecoveryContext& ctx, const uint8_t* record,
                                               size_t size, const Attribute& list) {
    if (list.nonResident) {
        std::vector<uint8_t> bytes = NonResidentBytes(ctx, record, size, list);
        return ParseAttributeListEntries(bytes.data(), bytes.size());
    }
    LeReader value = ResidentValue(record, size, list);
    return ParseAttributeListEntries(value.data(), value.size());
}

std::vector<AttrListEntry> ReadAttributeList(RecoveryContext& ctx, const uint8_t* record,
                                             size_t size) {
    AttributeWalk walk(record, size);
    while (auto a = walk.next())
        if (a->type == ATTR_ATTRIBUTE_LIST) return ReadAttributeListOf(ctx, record, size, *a);
    return {};
}

}  // namespace rekovo
