#pragma once
// Parsing one exFAT directory entry set (file, stream extension, names) out
// of a folder's bytes. Pure: it reads only the bytes it is given.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace rekovo {

// The volume's bounds an entry set must keep to.
struct ExfatBounds {
    uint32_t clusterCount = 0;
    uint32_t bytesPerCluster = 0;
};

// A file or folder as its entry set describes it.
struct ExfatEntrySet {
    std::u16string name;  // 1 to 255 units
    uint64_t dataLength = 0;
    uint64_t validDataLength = 0;  // at most dataLength
    uint32_t firstCluster = 0;     // 0 for no content
    uint16_t createdDate = 0;      // FAT date (exfat_time.h)
    uint16_t accessedDate = 0;
    bool inUse = false;  // false: a deleted item, its name still whole
    bool isFolder = false;
    bool noFatChain = false;  // the content lies in consecutive clusters
};

enum class EntryKind {
    Item,         // a whole, checked entry set: `set` holds it
    NotAnItem,    // another entry (bitmap, up-case table, label, a stray secondary): skip one
    Damaged,      // a file entry whose set fails a check: skip one
    EndOfFolder,  // type 0: no entry follows
};

struct ParsedEntry {
    EntryKind kind = EntryKind::NotAnItem;
    size_t entries = 1;  // entries to step over: the whole set for an item
    ExfatEntrySet set;
};

// The entry at `offset` of `folder` (a multiple of 32). A set is an item
// when it lies inside `folder`, its secondaries are a stream extension and
// enough name entries in the same state (all in use, or all deleted), its
// checksum matches (a deleted set's with the in-use bits put back), and its
// clusters and length fit the volume.
ParsedEntry ParseEntry(std::span<const uint8_t> folder, size_t offset, const ExfatBounds& bounds);

// The set checksum over `set` (whole entries), leaving out the checksum's own
// two bytes; with `asInUse`, each entry's type counts with its in-use bit set.
uint16_t EntrySetChecksum(std::span<const uint8_t> set, bool asInUse);

}  // namespace rekovo
