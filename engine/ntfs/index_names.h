#pragma once
// Names from folder indexes: the entries left in index slack name deleted
// files. During the scan each folder record gives its slack entries and each
// nameless deleted file is noted; after it, a nameless file takes the name
// and folder of an entry with its record number and sequence, and an entry
// whose record now holds another file becomes an item of its own that has
// nothing to save.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/ntfs/index_entry.h"

namespace rekovo {

struct ItemNode;
struct RecoveryContext;

// What the scan saw of one record of the $MFT: whether it checked, and then
// its in-use flag and sequence.
struct RecordState {
    uint16_t sequence = 0;
    bool checked = false;
    bool inUse = false;
};

struct IndexNames {
    std::vector<IndexEntry> entries;
    // Every record of the $MFT by number, so that an entry's record is judged
    // without reading it again.
    std::vector<RecordState> records;
    // Deleted files found without a name, by record number, with the
    // sequence number their record has now.
    struct Nameless {
        ItemNode* node;
        uint16_t sequence;
    };
    std::map<uint32_t, Nameless> nameless;
};

// Adds the slack entries of the folder record's index root and of the INDX
// blocks of its index allocation (read from the volume, in one pass).
void GatherIndexSlack(RecoveryContext& ctx, const uint8_t* record, size_t size, IndexNames& names);

// Whether a record whose sequence is `record` can be the one an entry made
// with `entry` points to: the same, or one further (freeing a record counts
// its sequence on, past 0).
bool SequenceFollows(uint16_t entry, uint16_t record);

// Names the nameless files and lists the files whose records were reused.
void ApplyIndexNames(RecoveryContext& ctx, IndexNames& names);

}  // namespace rekovo
