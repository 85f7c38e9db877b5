/*
 * Builds 512-byte FAT and NTFS boot sectors from plain field structs: a test takes the defaults,
 * changes the fields it cares about and passes the struct to the matching builder. Values are
 * written as given, without consistency checks, so a test can also describe an impossible volume.
 */
#pragma once
// Boot sectors built in memory, with the fields tests vary.

#include <cstdint>
#include <cstring>
#include <vector>

namespace rekovo::test {

// Writes the low `width` bytes of value in little-endian order, so 512 at offset 11 with width 2
// becomes 00 02. The vector must already reach offset + width, as nothing is resized or checked.
inline void Put(std::vector<uint8_t>& b, size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The defaults make a 64 MiB FAT16 volume: 4 reserved, 256 FAT and 32 root directory sectors leave
// 130780, or 32695 clusters of 4 sectors, within the FAT16 range.
struct FatBootFields {
    uint16_t bytesPerSector = 512;
    uint8_t sectorsPerCluster = 4;
    uint16_t reservedSectors = 4;
    uint8_t fatCount = 2;
    uint16_t rootEntries = 512;
    uint16_t totalSectors16 = 0;
    uint32_t totalSectors32 = 131072;
    uint16_t sectorsPerFat16 = 128;
    uint32_t sectorsPerFat32 = 0;   // FAT32
    uint32_t rootCluster = 2;       // FAT32
    uint16_t fsInfoSector = 1;      // FAT32
    uint16_t backupBootSector = 6;  // FAT32
    // Exactly 8 bytes are copied, so a shorter text needs padding with spaces.
    const char* typeText = "FAT16   ";
};

inline std::vector<uint8_t> FatBootSector(const FatBootFields& f) {
    std::vector<uint8_t> b(512, 0);
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(&b[3], "MSWIN4.1", 8);
    Put(b, 11, f.bytesPerSector, 2);
    b[13] = f.sectorsPerCluster;
    Put(b, 14, f.reservedSectors, 2);
    b[16] = f.fatCount;
    Put(b, 17, f.rootEntries, 2);
    Put(b, 19, f.totalSectors16, 2);
    b[21] = 0xF8;
    Put(b, 22, f.sectorsPerFat16, 2);
    Put(b, 32, f.totalSectors32, 4);
    // A non-zero 32-bit FAT size selects the FAT32 layout, whose extra fields move the type text
    // from offset 54 to 82.
    if (f.sectorsPerFat32 != 0) {
        Put(b, 36, f.sectorsPerFat32, 4);
        Put(b, 44, f.rootCluster, 4);
        Put(b, 48, f.fsInfoSector, 2);
        Put(b, 50, f.backupBootSector, 2);
        std::memcpy(&b[82], f.typeText, 8);
    } else {
        std::memcpy(&b[54], f.typeText, 8);
    }
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

// Zero root entries and a zero 16-bit FAT size are what FAT32 requires; the data area holds
// (1048576 - 32 - 2048) / 8 = 130812 clusters.
inline FatBootFields Fat32Fields() {
    FatBootFields f;
    f.sectorsPerCluster = 8;
    f.reservedSectors = 32;
    f.rootEntries = 0;
    f.sectorsPerFat16 = 0;
    f.totalSectors32 = 1048576;
    f.sectorsPerFat32 = 1024;
    f.typeText = "FAT32   ";
    return f;
}

struct NtfsBootFields {
    uint16_t bytesPerSector = 512;
    uint8_t sectorsPerCluster = 8;
    // One less than 204800, as NTFS leaves the backup boot sector at the end out of its count.
    uint64_t totalSectors = 204799;
    uint64_t mftLcn = 4;
    uint64_t mftMirrLcn = 12799;
    int8_t clustersPerMftRecord = -10;  // 0xF6: 1024 bytes
    // A positive value counts clusters, here 8 * 512 = 4096 bytes.
    int8_t clustersPerIndexRecord = 1;
    uint64_t serial = 0x1122334455667788ull;
};

inline std::vector<uint8_t> NtfsBootSector(const NtfsBootFields& f) {
    std::vector<uint8_t> b(512, 0);
    b[0] = 0xEB;
    b[1] = 0x52;
    b[2] = 0x90;
    std::memcpy(&b[3], "NTFS    ", 8);
    Put(b, 11, f.bytesPerSector, 2);
    b[13] = f.sectorsPerCluster;
    b[21] = 0xF8;
    Put(b, 36, 0x80, 2);  // 0x00800080 on disk: the low word is what counts
    Put(b, 38, 0x80, 2);
    Put(b, 0x28, f.totalSectors, 8);
    Put(b, 0x30, f.mftLcn, 8);
    Put(b, 0x38, f.mftMirrLcn, 8);
    b[0x40] = static_cast<uint8_t>(f.clustersPerMftRecord);
    b[0x44] = static_cast<uint8_t>(f.clustersPerIndexRecord);
    Put(b, 0x48, f.serial, 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

}  // namespace rekovo::test
