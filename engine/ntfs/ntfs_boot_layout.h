#pragma once
// Where the fields of an NTFS boot sector sit: offset, size, meaning. The
// jump (0), sector size (11) and cluster size (13) sit where FAT keeps them
// (fat_boot_layout.h); a cluster size above 0x80 is a negative power of two.

#include <cstddef>

namespace rekovo::ntfs_boot {

constexpr size_t kUnusedTotal32 = 32;      // 4: FAT's 32-bit size, 0 on NTFS
constexpr size_t kDriveNumber = 36;        // 2: 0x80, then a 0 byte
constexpr size_t kTotalSectors = 0x28;     // 8: volume size in sectors
constexpr size_t kMftLcn = 0x30;           // 8: first cluster of the $MFT
constexpr size_t kMftMirrLcn = 0x38;       // 8: first cluster of the $MFTMirr
constexpr size_t kMftRecordSize = 0x40;    // 1: signed; < 0: 2^-n bytes, else clusters
constexpr size_t kIndexRecordSize = 0x44;  // 1: signed, as the MFT record size
constexpr size_t kSerialNumber = 0x48;     // 8: volume serial number

}  // namespace rekovo::ntfs_boot
