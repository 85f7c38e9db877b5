#pragma once
// Where the fields of an index-root attribute's value (a folder's small
// index) sit: offset, size, meaning. The root's node header follows its own
// fields, and the first index entry follows the node header.

#include <cstddef>

namespace rekovo::index_root {

// 4: type of the attribute indexed; 0x30 (file name) for a folder
constexpr size_t kIndexedType = 0x00;
// 0x04, 4: collation rule; 0x08, 4: bytes per index record; 0x0C, 1: clusters per index record
// Node header.
// 0x10, 4: offset of the first entry from the node header
constexpr size_t kEntriesBytes = 0x14;    // 4: node header and entries in use
constexpr size_t kAllocatedBytes = 0x18;  // 4: node header and entries allocated
// 0x1C, 1: flags (1: entries continue in index records)
// First entry, at 0x20: file reference (8), entry length (2), key length (2),
// flags (2), padding (2), then the key.
constexpr size_t kFirstEntryKey = 0x30;  // the first entry's key: a file-name value
// In-use bytes of a node holding nothing but an end entry (with its
// sub-node pointer).
constexpr size_t kOnlyEndEntryBytes = 0x28;

}  // namespace rekovo::index_root
