#pragma once
// One entry of a folder index (a file's name in its folder), read on its
// own: entries left in the slack of an index after the live ones are what
// remains of files that were removed, and any of their bytes may have been
// written over since.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/le_reader.h"

namespace rekovo {

struct IndexEntry {
    uint32_t record = 0;  // the file's record number
    uint16_t sequence = 0;
    uint32_t parent = 0;  // the folder's record number
    std::u16string name;
    uint64_t size = 0;
    uint64_t creationTime = 0;  // NTFS times
    uint64_t modificationTime = 0;
    bool folder = false;
    uint16_t length = 0;  // bytes the entry takes
};

// The entry at `offset` of `bytes`, when every field checks: a length that
// is a multiple of 8 and holds the key, a key that holds the name, a name of
// 1 to 255 units without NUL or '/', not an 8.3-only name, not the last
// entry, and record numbers of the file and its parent below `records` (the
// $MFT's record count). Fills `entry` (its name's room reused, so trying
// every offset of a slack allocates nothing); false, `entry` then holding
// anything, when a field does not check.
bool ReadIndexEntry(const LeReader& bytes, size_t offset, uint32_t records, IndexEntry& entry);

}  // namespace rekovo
