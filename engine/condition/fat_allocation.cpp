/*
 * Turns the volume's FAT into a set of used cluster numbers. LoadFatAllocation sizes the set by
 * the smaller of the volume's cluster count and what the FAT can hold, then reads the table piece
 * by piece and lets EntryInUse decode each entry by its index within the piece. One unreadable
 * sector discards the whole result.
 */
#include "engine/condition/fat_allocation.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/fat/fat_geometry.h"
#include "engine/le_reader.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

// Whole sectors of 2- and 4-byte entries hold whole entries; FAT12's entries
// of a byte and a half can straddle sectors, but its FAT is small enough to
// be read at once.
constexpr uint64_t kPieceSectors = 256;

bool EntryInUse(const LeReader& r, VolumeKind kind, uint64_t index) {
    switch (kind) {
        case VolumeKind::Fat12: {
            // Two entries share three bytes: entry 2 starts at byte 3 and takes the low 12 bits,
            // entry 3 starts at byte 4 and takes the high 12.
            const uint64_t pair = r.read(index + index / 2, 2);
            return (index % 2 == 0 ? pair & 0xFFF : pair >> 4) != 0;
        }
        case VolumeKind::Fat16:
            return r.u16(index * 2) != 0;
        default:
            // The top four bits of a FAT32 entry are reserved and do not make a cluster used.
            return (r.u32(index * 4) & 0x0FFFFFFF) != 0;
    }
}

}  // namespace

std::optional<ClusterSet> LoadFatAllocation(RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    if (v.bytesPerSector == 0 || v.sectorsPerFat == 0) return std::nullopt;
    const bool fat12 = v.kind == VolumeKind::Fat12;
    const uint64_t width = v.kind == VolumeKind::Fat16 ? 2 : 4;
    const uint64_t sectorBytes = v.bytesPerSector;
    const uint64_t fatBytes = uint64_t{v.sectorsPerFat} * sectorBytes;
    // A damaged cluster count must not read past the FAT.
    const uint64_t entries = std::min<uint64_t>(uint64_t{UsableClusterCount(ctx)} + 2,
                                                fat12 ? fatBytes * 2 / 3 : fatBytes / width);
    const uint64_t pieceBytes = fat12 ? fatBytes : kPieceSectors * sectorBytes;
    const uint64_t entriesPerPiece = fat12 ? entries : pieceBytes / width;
    ClusterSet set(entries);
    std::vector<uint8_t> piece(static_cast<size_t>(pieceBytes));
    for (uint64_t base = 0; base < entries; base += entriesPerPiece) {
        const uint64_t count = std::min(entriesPerPiece, entries - base);
        const uint64_t wanted = fat12 ? fatBytes : count * width;
        const auto bytes =
            static_cast<size_t>((wanted + sectorBytes - 1) / sectorBytes * sectorBytes);
        // The base is a multiple of a piece's entries, so the division is exact: with 512-byte
        // sectors, FAT32 entry 32768 starts at sector 256.
        const uint64_t lba =
            v.partitionStartLba + v.fatLba + (fat12 ? 0 : base * width / sectorBytes);
        // Gaps come back as zeros, which would read as free clusters.
        if (ReadSectors(ctx, piece.data(), bytes, lba) == 0 || !ctx.lastReadGaps.empty())
            return std::nullopt;
        const LeReader r(piece.data(), bytes);
        for (uint64_t i = 0; i < count; ++i)
            if (EntryInUse(r, v.kind, i)) set.set(base + i);
    }
    return set;
}

}  // namespace rekovo
