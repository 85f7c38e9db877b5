#pragma once
// A small FAT12, FAT16 or FAT32 volume laid out in memory, for tests that need
// entries no real tool writes.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk/fault_device.h"
#include "engine/context/recovery_context.h"
#include "engine/fat/fat_geometry.h"
#include "support/recording_frontend.h"

namespace rekovo::test {

constexpr uint16_t kTestDate = (24 << 9) | (5 << 5) | 17;  // 2004-05-17

struct DirEntry {
    std::string name11;  // 11 bytes, blank padded; byte 0 may be "\xE5"
    uint8_t attribute = 0x20;
    uint32_t cluster = 0;
    uint32_t size = 0;
    uint16_t creationDate = kTestDate;
    uint8_t caseByte = 0;
};

inline void WriteEntry(uint8_t* at, const DirEntry& e) {
    std::memset(at, 0, 32);
    std::memcpy(at, e.name11.data(), std::min<size_t>(11, e.name11.size()));
    at[11] = e.attribute;
    at[12] = e.caseByte;
    at[16] = static_cast<uint8_t>(e.creationDate);
    at[17] = static_cast<uint8_t>(e.creationDate >> 8);
    at[18] = static_cast<uint8_t>(e.creationDate);
    at[19] = static_cast<uint8_t>(e.creationDate >> 8);
    at[20] = static_cast<uint8_t>(e.cluster >> 16);
    at[21] = static_cast<uint8_t>(e.cluster >> 24);
    at[26] = static_cast<uint8_t>(e.cluster);
    at[27] = static_cast<uint8_t>(e.cluster >> 8);
    for (int i = 0; i < 4; ++i) at[28 + i] = static_cast<uint8_t>(e.size >> (8 * i));
}

// A long-name piece holding up to 13 units of `units` (NUL then 0xFFFF pad).
inline void WriteLongEntry(uint8_t* at, uint8_t order, const std::u16string& units) {
    static const size_t offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::memset(at, 0, 32);
    at[0] = order;
    at[11] = 0x0F;
    for (size_t i = 0; i < 13; ++i) {
        char16_t unit = i < units.size() ? units[i] : (i == units.size() ? 0 : 0xFFFF);
        at[offsets[i]] = static_cast<uint8_t>(unit);
        at[offsets[i] + 1] = static_cast<uint8_t>(unit >> 8);
    }
}

// Writes the long-name pieces of `name` (last piece first), then `entry`.
// Returns the number of 32-byte slots used.
inline size_t WriteNamedEntry(uint8_t* at, const std::u16string& name, const DirEntry& entry) {
    size_t pieces = (name.size() + 12) / 13;
    for (size_t i = 0; i < pieces; ++i) {
        size_t piece = pieces - 1 - i;
        WriteLongEntry(at + 32 * i, static_cast<uint8_t>(piece + 1 + (i == 0 ? 0x40 : 0)),
                       name.substr(piece * 13, 13));
    }
    WriteEntry(at + 32 * pieces, entry);
    return pieces + 1;
}

class FatVolumeBuilder {
public:
    FatVolumeBuilder(VolumeKind kind, uint32_t clusterCount, uint8_t sectorsPerCluster = 1) {
        v_.kind = kind;
        v_.bytesPerSector = 512;
        v_.sectorsPerCluster = sectorsPerCluster;
        v_.bytesPerCluster = 512u * sectorsPerCluster;
        v_.clusterCount = clusterCount;
        // Bits per FAT entry: 12, 16 or 32.
        const bool wide = kind == VolumeKind::Fat32 || kind == VolumeKind::Exfat;
        uint32_t entryBits = wide ? 32 : kind == VolumeKind::Fat12 ? 12 : 16;
        v_.sectorsPerFat = ((clusterCount + 2) * entryBits / 8 + 511) / 512;
        v_.fatLba = 1;
        v_.fat2Lba = 1 + v_.sectorsPerFat;
        v_.rootLba = 1 + 2ull * v_.sectorsPerFat;
        if (HasFixedRootArea(kind)) v_.rootSectors = 32;  // 512 entries
        uint64_t dataStart = FatClusterLba(v_, 2);
        v_.totalSectors = dataStart + static_cast<uint64_t>(clusterCount) * sectorsPerCluster;
        bytes_.assign(v_.totalSectors * 512, 0);
    }

    const VolumeInfo& volume() const { return v_; }

    void setFat(uint32_t cluster, uint32_t value) {
        uint8_t* fat = &bytes_[v_.fatLba * 512];
        if (v_.kind == VolumeKind::Fat12) {
            // Two entries in three bytes: the even one in the low 12 bits.
            uint8_t* at = fat + cluster + cluster / 2;
            uint16_t pair = static_cast<uint16_t>(at[0] | (at[1] << 8));
            pair = cluster % 2 == 0 ? static_cast<uint16_t>((pair & 0xF000) | (value & 0xFFF))
                                    : static_cast<uint16_t>((pair & 0x000F) | (value << 4));
            at[0] = static_cast<uint8_t>(pair);
            at[1] = static_cast<uint8_t>(pair >> 8);
            return;
        }
        size_t width = v_.kind == VolumeKind::Fat32 || v_.kind == VolumeKind::Exfat ? 4 : 2;
        for (size_t i = 0; i < width; ++i)
            fat[cluster * width + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    uint32_t endOfChain() const {
        return v_.kind == VolumeKind::Fat32   ? 0x0FFFFFFF
               : v_.kind == VolumeKind::Fat12 ? 0xFFF
                                              : 0xFFFF;
    }
    // Links the clusters in order and ends the chain.
    void chain(const std::vector<uint32_t>& clusters) {
        for (size_t i = 0; i < clusters.size(); ++i)
            setFat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : endOfChain());
    }

    uint8_t* cluster(uint32_t n) { return &bytes_[FatClusterLba(v_, n) * 512]; }
    uint8_t* fat16Root() { return &bytes_[v_.rootLba * 512]; }
    uint8_t* rootFolder() { return v_.kind == VolumeKind::Fat32 ? cluster(2) : fat16Root(); }

    // "." and ".." at the start of a folder's first cluster.
    void folderStart(uint32_t self, uint32_t parent, uint16_t date = kTestDate) {
        WriteEntry(cluster(self), {".          ", 0x10, self, 0, date});
        WriteEntry(cluster(self) + 32, {"..         ", 0x10, parent, 0, date});
    }
    void fill(uint32_t cluster0, uint32_t clusters, uint8_t seed) {
        uint8_t* p = cluster(cluster0);
        for (size_t i = 0; i < static_cast<size_t>(clusters) * v_.bytesPerCluster; ++i)
            p[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    }

    // Hands the bytes to `ctx` as its open device (wrapped for fault tests).
    FaultInjectingDevice* install(RecoveryContext& ctx) {
        ctx.volume = v_;
        auto device = std::make_unique<FaultInjectingDevice>(std::make_unique<MemoryDevice>(bytes_),
                                                             v_.bytesPerSector);
        FaultInjectingDevice* raw = device.get();
        ctx.deviceHandle = std::move(device);
        return raw;
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    VolumeInfo v_;
    std::vector<uint8_t> bytes_;
};

// A context whose open device is a builder's volume, with a recording front
// end and an operation allowed to run.
struct VolumeContext {
    RecordingFrontend ui;
    RecoveryContext ctx;
    FaultInjectingDevice* device;

    explicit VolumeContext(FatVolumeBuilder& volume) {
        ctx.frontend = &ui;
        ctx.keepRunning = 1;
        device = volume.install(ctx);
    }
};

}  // namespace rekovo::test
