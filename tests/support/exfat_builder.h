#pragma once
// exFAT structures built in memory: a boot region with its checksum, and
// directory entry sets, for tests that need bytes no real tool writes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/exfat/exfat_boot_sector.h"
#include "engine/exfat/exfat_entry_set.h"
#include "support/volume_builders.h"

namespace rekovo::test {

struct ExfatBootFields {
    uint8_t sectorShift = 9;
    uint8_t clusterShift = 3;
    uint64_t volumeLength = 65536;
    uint32_t fatOffset = 128;
    uint32_t fatLength = 64;
    uint32_t heapOffset = 256;
    uint32_t clusterCount = 8000;
    uint32_t rootCluster = 4;
    uint32_t serial = 0x1234ABCD;
    uint8_t fatCount = 1;
};

inline std::vector<uint8_t> ExfatBootSector(const ExfatBootFields& f) {
    std::vector<uint8_t> b(512, 0);
    b[0] = 0xEB;
    b[1] = 0x76;
    b[2] = 0x90;
    std::memcpy(&b[3], "EXFAT   ", 8);
    Put(b, 72, f.volumeLength, 8);
    Put(b, 80, f.fatOffset, 4);
    Put(b, 84, f.fatLength, 4);
    Put(b, 88, f.heapOffset, 4);
    Put(b, 92, f.clusterCount, 4);
    Put(b, 96, f.rootCluster, 4);
    Put(b, 100, f.serial, 4);
    Put(b, 104, 0x0100, 2);
    b[108] = f.sectorShift;
    b[109] = f.clusterShift;
    b[110] = f.fatCount;
    b[111] = 0x80;
    Put(b, 510, 0xAA55, 2);
    return b;
}

// Fills sector 11 of `region` with the checksum of the 11 before it.
inline void SealExfatBootRegion(std::vector<uint8_t>& region, uint32_t sectorBytes) {
    const uint32_t sum = ExfatBootChecksum(region, sectorBytes);
    for (size_t o = 0; o < sectorBytes; o += 4) Put(region, 11 * sectorBytes + o, sum, 4);
}

// The 12 sectors of a boot region: the boot sector, zeros (the extended
// boot sectors end in their signature), the checksum sector.
inline std::vector<uint8_t> ExfatBootRegion(const ExfatBootFields& f) {
    const uint32_t sectorBytes = 1u << f.sectorShift;
    std::vector<uint8_t> region(12 * size_t{sectorBytes}, 0);
    std::vector<uint8_t> boot = ExfatBootSector(f);
    std::memcpy(region.data(), boot.data(), boot.size());
    for (size_t s = 1; s <= 8; ++s) Put(region, s * sectorBytes + sectorBytes - 4, 0xAA550000, 4);
    SealExfatBootRegion(region, sectorBytes);
    return region;
}

struct ExfatSetFields {
    std::u16string name = u"file.txt";
    bool inUse = true;
    bool folder = false;
    bool noFatChain = true;
    uint32_t firstCluster = 10;
    uint64_t dataLength = 5000;
    uint64_t validDataLength = 5000;
    uint32_t created = (44u << 25) | (5u << 21) | (17u << 16);  // 2024-05-17 00:00:00
    uint8_t createdHundredths = 0;
    uint8_t createdOffset = 0;
    int extraNameEntries = 0;  // name entries beyond what the name needs (may be negative)
};

// One entry set, its checksum computed over the in-use form.
inline std::vector<uint8_t> ExfatEntrySetBytes(const ExfatSetFields& f) {
    const int nameEntries = static_cast<int>((f.name.size() + 14) / 15) + f.extraNameEntries;
    const size_t secondaries = 1 + static_cast<size_t>(std::max(nameEntries, 0));
    std::vector<uint8_t> b(32 * (secondaries + 1), 0);
    b[0] = 0x85;
    b[1] = static_cast<uint8_t>(secondaries);
    Put(b, 4, f.folder ? 0x10 : 0x20, 2);
    Put(b, 8, f.created, 4);
    Put(b, 12, f.created, 4);
    Put(b, 16, f.created, 4);
    b[20] = f.createdHundredths;
    b[22] = f.createdOffset;
    b[32] = 0xC0;
    b[33] = static_cast<uint8_t>(0x01 | (f.noFatChain ? 0x02 : 0));
    b[35] = static_cast<uint8_t>(f.name.size());
    Put(b, 40, f.validDataLength, 8);
    Put(b, 52, f.firstCluster, 4);
    Put(b, 56, f.dataLength, 8);
    for (size_t i = 2; i <= secondaries; ++i) {
        b[32 * i] = 0xC1;
        for (size_t u = 0; u < 15; ++u) {
            const size_t at = (i - 2) * 15 + u;
            if (at < f.name.size()) Put(b, 32 * i + 2 + 2 * u, f.name[at], 2);
        }
    }
    Put(b, 2, EntrySetChecksum(b, false), 2);
    if (!f.inUse)
        for (size_t i = 0; i <= secondaries; ++i) b[32 * i] &= 0x7F;
    return b;
}

}  // namespace rekovo::test
