#pragma once
// Where the fields of a FAT16/FAT32 boot sector sit: offset, size, meaning.
// NTFS keeps the jump and the sector and cluster sizes at the same places.

#include <cstddef>

namespace rekovo::fat_boot {

constexpr size_t kJump = 0;                 // 3: jump to the boot code (third byte 0x90)
constexpr size_t kBytesPerSector = 11;      // 2: sector size the volume was made for; 0 for 512
constexpr size_t kSectorsPerCluster = 13;   // 1: a power of two
constexpr size_t kReservedSectors = 14;     // 2: sectors before the first FAT
constexpr size_t kFatCount = 16;            // 1: copies of the FAT, 2 here
constexpr size_t kRootEntries = 17;         // 2: FAT16 root directory entries; 0 on FAT32
constexpr size_t kTotalSectors16 = 19;      // 2: size under 65536 sectors, else 0
constexpr size_t kMedia = 21;               // 1: media byte, repeated in the FAT's first byte
constexpr size_t kSectorsPerFat16 = 22;     // 2: FAT16 table size; 0 on FAT32
constexpr size_t kTotalSectors32 = 32;      // 4: size when the 16-bit count is 0
constexpr size_t kTotalSectors32High = 34;  // 2: high half of the 32-bit size
constexpr size_t kSectorsPerFat32 = 36;     // 4: FAT32 table size
constexpr size_t kFat16Serial = 39;         // 4: FAT16 volume serial number
constexpr size_t kRootCluster = 44;         // 4: FAT32 root directory's first cluster, 2
constexpr size_t kFsInfoSector = 48;        // 2: FAT32 FSInfo sector, 1
constexpr size_t kBackupBootSector = 50;    // 2: FAT32 boot-sector copy, sector 6
constexpr size_t kFat16TypeTail = 57;       // 4: last bytes of FAT16's type text ("16  ")
constexpr size_t kFat32Serial = 67;         // 4: FAT32 volume serial number

}  // namespace rekovo::fat_boot
