#pragma once
// Where the fields of a 32-byte FAT directory entry sit: offset, size,
// meaning.

#include <cstddef>

namespace rekovo {

constexpr size_t kDirEntryBytes = 32;

namespace dir_entry {

constexpr size_t kNameBytes = 11;
constexpr size_t kName = 0;           // 11: 8.3 name, blank padded; first byte 0xE5 when deleted
constexpr size_t kExtension = 8;      // 3: the name's extension part
constexpr size_t kAttribute = 11;     // 1: attribute bits; 0x0F marks a long-name piece
constexpr size_t kCaseByte = 12;      // 1: lower-case flags of base and extension
constexpr size_t kCreationDate = 16;  // 2: creation date, DOS format
constexpr size_t kLastDate = 18;      // 2: last access date, DOS format
constexpr size_t kClusterHigh = 20;   // 2: high half of the first cluster (FAT32)
constexpr size_t kClusterLow = 26;    // 2: low half of the first cluster
constexpr size_t kSize = 28;          // 4: file size in bytes

}  // namespace dir_entry
}  // namespace rekovo
