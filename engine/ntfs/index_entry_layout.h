#pragma once
// Where the fields of a folder index entry sit: offset, size, meaning. The
// key of a folder's entry is a file-name value (file_name_layout.h).

#include <cstddef>

namespace rekovo::index_entry {

constexpr size_t kFileReference = 0x00;  // 8: record number (6 bytes), sequence (2)
constexpr size_t kSequence = 0x06;       // 2: the record's sequence number
constexpr size_t kLength = 0x08;         // 2: the whole entry, a multiple of 8
constexpr size_t kKeyLength = 0x0A;      // 2: the file-name value
constexpr size_t kFlags = 0x0C;          // 2: 1 has a sub-node, 2 last entry
constexpr size_t kKey = 0x10;
constexpr size_t kHeaderBytes = 0x10;

// File-name value fields an entry keeps copies of.
constexpr size_t kParentSequence = 0x06;    // 2: in the value
constexpr size_t kCreationTime = 0x08;      // 8
constexpr size_t kModificationTime = 0x10;  // 8
constexpr size_t kDataSize = 0x30;          // 8
constexpr size_t kFileFlags = 0x38;         // 4: 0x10000000 a folder
constexpr size_t kNameUnitsFrom = 0x42;     // the name

constexpr uint16_t kFlagLast = 0x0002;
constexpr uint32_t kFileFlagFolder = 0x10000000;

}  // namespace rekovo::index_entry
