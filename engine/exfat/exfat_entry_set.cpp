/*
 * Decodes one directory entry set from a folder's bytes into an ExfatEntrySet. ParseEntry checks
 * the types, count and checksum before it trusts the fields, then holds the clusters and length
 * against the volume's bounds. Deleted sets take the same path, with the in-use bit expected clear
 * in each type and put back for the checksum.
 */
#include "engine/exfat/exfat_entry_set.h"

#include "engine/exfat/exfat_entry_layout.h"
#include "engine/exfat/exfat_time.h"
#include "engine/le_reader.h"

namespace rekovo {
namespace {

namespace ee = exfat_entry;
namespace ef = exfat_file;
namespace es = exfat_stream;

constexpr size_t kMaxNameUnits = 255;

// Whether entry `index` of the set has type `inUseType`, in the set's state.
bool EntryIs(const LeReader& set, size_t index, uint8_t inUseType, bool inUse) {
    const uint8_t type = set.u8(index * kExfatEntryBytes + ee::kType);
    return type == (inUse ? inUseType : static_cast<uint8_t>(inUseType & ~ee::kInUse));
}

// The set's clusters and length fit the volume: content starts at a cluster
// of the heap, and no length is longer than the heap.
bool FitsVolume(const ExfatEntrySet& set, const ExfatBounds& bounds) {
    // For 1000 clusters the valid first clusters are 2 to 1001. Cluster 0 is accepted only with a
    // length of 0, though an empty item may still name a cluster.
    const uint64_t heapBytes = uint64_t{bounds.clusterCount} * bounds.bytesPerCluster;
    if (set.dataLength > heapBytes) return false;
    if (set.firstCluster == 0) return set.dataLength == 0;
    return set.firstCluster >= 2 && set.firstCluster <= uint64_t{bounds.clusterCount} + 1;
}

}  // namespace

uint16_t EntrySetChecksum(std::span<const uint8_t> set, bool asInUse) {
    uint16_t sum = 0;
    for (size_t i = 0; i < set.size(); ++i) {
        if (i == ef::kSetChecksum || i == ef::kSetChecksum + 1) continue;
        uint8_t byte = set[i];
        // Deleting clears bit 7 of the types but leaves the stored checksum, so 0x05, 0x40 and
        // 0x41 have to count as 0x85, 0xC0 and 0xC1 for the sums to agree.
        if (asInUse && i % kExfatEntryBytes == ee::kType) byte |= ee::kInUse;
        sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + byte);
    }
    return sum;
}

// The result's `set` is meaningful only when the kind is Item: a set that fails the last check has
// already filled it in part.
ParsedEntry ParseEntry(std::span<const uint8_t> folder, size_t offset, const ExfatBounds& bounds) {
    ParsedEntry parsed;
    const LeReader r(folder);
    const uint8_t type = r.u8(offset + ee::kType);
    if (r.failed() || type == ee::kEndOfFolder) {
        parsed.kind = EntryKind::EndOfFolder;
        return parsed;
    }
    // Setting the in-use bit lets 0x85 and the deleted 0x05 both pass; other types return as
    // NotAnItem.
    if ((type | ee::kInUse) != ee::kFile) return parsed;
    // Damaged holds until the last check passes, so each early return below steps over a single
    // entry and the search resumes at the next one.
    parsed.kind = EntryKind::Damaged;
    const bool inUse = (type & ee::kInUse) != 0;
    const uint8_t secondaries = r.u8(offset + ef::kSecondaryCount);
    if (secondaries < ef::kMinSecondaries || secondaries > ef::kMaxSecondaries) return parsed;
    // From here offsets count from the start of the set. With the most secondaries, 18, it spans
    // 19 entries or 608 bytes.
    const LeReader set = r.bytes(offset, (size_t{secondaries} + 1) * kExfatEntryBytes);
    if (set.failed() || !EntryIs(set, 1, ee::kStreamExtension, inUse)) return parsed;
    for (size_t i = 2; i <= secondaries; ++i)
        if (!EntryIs(set, i, ee::kFileName, inUse)) return parsed;
    if (EntrySetChecksum(set.span(), !inUse) != set.u16(ef::kSetChecksum)) return parsed;

    const size_t stream = kExfatEntryBytes;
    const size_t nameUnits = set.u8(stream + es::kNameLength);
    // One secondary is the stream extension, the rest are names: 18 secondaries leave 17 name
    // entries, room for exactly 255 units.
    const size_t nameEntries = secondaries - 1u;
    if (nameUnits == 0 || nameUnits > kMaxNameUnits ||
        nameUnits > nameEntries * exfat_name::kUnitsPerEntry)
        return parsed;
    ExfatEntrySet& item = parsed.set;
    for (size_t i = 0; i < nameEntries && item.name.size() < nameUnits; ++i) {
        std::u16string piece;
        // A name of 20 units takes 15 from the first name entry and 5 from the second; the padding
        // after them is left out.
        const size_t take = std::min(exfat_name::kUnitsPerEntry, nameUnits - item.name.size());
        set.utf16((2 + i) * kExfatEntryBytes + exfat_name::kUnits, take, piece);
        item.name += piece;
    }
    item.inUse = inUse;
    item.isFolder = (set.u16(ef::kAttributes) & ef::kFolderAttribute) != 0;
    item.noFatChain = (set.u8(stream + es::kFlags) & es::kNoFatChain) != 0;
    item.firstCluster = set.u32(stream + es::kFirstCluster);
    item.dataLength = set.u64(stream + es::kDataLength);
    // Keeps the written part within the content even when the entry claims more.
    item.validDataLength = std::min(set.u64(stream + es::kValidDataLength), item.dataLength);
    item.createdDate = ExfatTimestampDate(set.u32(ef::kCreated), set.u8(ef::kCreated10ms),
                                          set.u8(ef::kCreatedUtcOffset));
    item.accessedDate = ExfatTimestampDate(set.u32(ef::kAccessed), 0, set.u8(ef::kAccessedUtcOffset));
    if (set.failed() || !FitsVolume(item, bounds)) return parsed;
    parsed.kind = EntryKind::Item;
    parsed.entries = size_t{secondaries} + 1;
    return parsed;
}

}  // namespace rekovo
