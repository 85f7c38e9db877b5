#pragma once
// Where the fields of exFAT's 32-byte directory entries sit: offset, size,
// meaning. A file or folder is an entry set: a file entry, its stream
// extension, then its name entries.

#include <cstddef>
#include <cstdint>

namespace rekovo {

constexpr size_t kExfatEntryBytes = 32;

namespace exfat_entry {

// Every entry.
constexpr size_t kType = 0;  // 1: bit 7 in use, bit 6 secondary, bits 0-4 the code; 0 ends the folder
constexpr uint8_t kInUse = 0x80;
constexpr uint8_t kEndOfFolder = 0x00;
constexpr uint8_t kFile = 0x85;             // primary of a file or folder
constexpr uint8_t kStreamExtension = 0xC0;  // first secondary: where the content lies
constexpr uint8_t kFileName = 0xC1;         // further secondaries: 15 units of the name each
constexpr uint8_t kAllocationBitmap = 0x81;
// 0x82 up-case table, 0x83 volume label, 0xA0 volume GUID: not items.

}  // namespace exfat_entry

// The file entry (0x85).
namespace exfat_file {
constexpr size_t kSecondaryCount = 1;       // 1: entries that follow in the set, 2 to 18
constexpr size_t kSetChecksum = 2;          // 2: over the whole set but these two bytes
constexpr size_t kAttributes = 4;           // 2: 0x10 folder
constexpr size_t kCreated = 8;              // 4: timestamp (see exfat_time.h)
constexpr size_t kModified = 12;            // 4: timestamp
constexpr size_t kAccessed = 16;            // 4: timestamp
constexpr size_t kCreated10ms = 20;         // 1: 0 to 199 hundredths of a second to add
constexpr size_t kModified10ms = 21;        // 1
constexpr size_t kCreatedUtcOffset = 22;    // 1: bit 7 valid, bits 0-6 signed quarter hours
constexpr size_t kModifiedUtcOffset = 23;   // 1
constexpr size_t kAccessedUtcOffset = 24;   // 1
constexpr uint16_t kFolderAttribute = 0x10;
constexpr uint8_t kMinSecondaries = 2;
constexpr uint8_t kMaxSecondaries = 18;
}  // namespace exfat_file

// The stream extension (0xC0).
namespace exfat_stream {
constexpr size_t kFlags = 1;            // 1: bit 0 allocation possible, bit 1 no FAT chain
constexpr size_t kNameLength = 3;       // 1: the name's UTF-16 units, 1 to 255
constexpr size_t kNameHash = 4;         // 2: not checked: the set checksum covers the name
constexpr size_t kValidDataLength = 8;  // 8: bytes written; zeros follow up to the length
constexpr size_t kFirstCluster = 20;    // 4: 0 for no content
constexpr size_t kDataLength = 24;      // 8: the content's length
constexpr uint8_t kNoFatChain = 0x02;
}  // namespace exfat_stream

// A file name entry (0xC1).
namespace exfat_name {
constexpr size_t kUnits = 2;  // 30: 15 UTF-16 units
constexpr size_t kUnitsPerEntry = 15;
}  // namespace exfat_name

// The allocation bitmap entry (0x81), in the root folder.
namespace exfat_bitmap {
constexpr size_t kFlags = 1;          // 1: bit 0 which FAT (TexFAT keeps two bitmaps)
constexpr size_t kFirstCluster = 20;  // 4
constexpr size_t kDataLength = 24;    // 8: one bit per cluster, cluster 2 first
}  // namespace exfat_bitmap

}  // namespace rekovo
