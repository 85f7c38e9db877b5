#include "engine/fat/cluster_chain.h"

#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/fat/fat_geometry.h"
#include "engine/le_reader.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

// The value to follow after `current`, or 0 at the end of the chain. Entries
// at or above each width's reserved values (bad cluster, end of chain) end it.
uint32_t NextCluster(uint32_t current, uint64_t entry, const VolumeInfo& v) {
    if (entry == current || entry <= 1) return 0;
    switch (v.kind) {
        case VolumeKind::Fat12:
            return entry >= 0xFF0 ? 0 : static_cast<uint32_t>(entry);
        case VolumeKind::Fat16:
            return entry >= 0xFFF0 ? 0 : static_cast<uint32_t>(entry);
        case VolumeKind::Exfat:
            // 32 bits with no reserved ones: a link past the last cluster
            // is damage, and ends the chain.
            return entry > uint64_t{v.clusterCount} + 1 ? 0 : static_cast<uint32_t>(entry);
        default: {
            // FAT32 entries are 28 bits wide; the top four are reserved.
            uint32_t next = static_cast<uint32_t>(entry) & 0x0FFFFFFF;
            return next <= 1 || next > 0x0FFFFFEF ? 0 : next;
        }
    }
}

// Reads FAT entries through a window of one sector, or two on FAT12, so
// that an entry of a byte and a half that straddles a sector boundary is
// read whole.
class FatEntryReader {
public:
    explicit FatEntryReader(RecoveryContext& ctx)
        : ctx_(ctx),
          window_((ctx.volume.kind == VolumeKind::Fat12 ? 2 : 1) *
                  size_t{ctx.volume.bytesPerSector}) {}

    uint64_t entry(uint32_t cluster) {
        const VolumeKind kind = ctx_.volume.kind;
        if (kind == VolumeKind::Fat12) {
            // Two entries share three bytes: the even one the low 12 bits.
            uint64_t pair = bytesAt(uint64_t{cluster} + cluster / 2, 2);
            return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
        }
        const size_t width = kind == VolumeKind::Fat16 ? 2 : 4;
        return bytesAt(uint64_t{cluster} * width, width);
    }

private:
    uint64_t bytesAt(uint64_t offset, size_t count) {
        const uint64_t sectorBytes = ctx_.volume.bytesPerSector;
        const uint64_t sector = offset / sectorBytes;
        if (sector != loaded_) {
            ReadSectors(ctx_, window_.data(), window_.size(),
                        ctx_.volume.partitionStartLba + ctx_.volume.fatLba + sector);
            loaded_ = sector;
        }
        return LeReader(window_.data(), window_.size()).read(offset - sector * sectorBytes, count);
    }

    RecoveryContext& ctx_;
    std::vector<uint8_t> window_;
    uint64_t loaded_ = ~0ull;
};

}  // namespace

void BuildClusterChain(RecoveryContext& ctx, uint32_t first) {
    std::vector<uint32_t>& chain = ctx.clusterChain;
    chain.clear();
    if (first == 1) return;
    const VolumeInfo& v = ctx.volume;
    chain.push_back(first);
    if (v.bytesPerSector == 0) return;
    FatEntryReader fat(ctx);
    // A real chain never has more links than the volume has clusters, and
    // never comes back to a cluster: a damaged FAT that loops is cut once the
    // loop is seen (Brent's method: a marker cluster moved ahead at doubling
    // distances is met again within twice the loop's length).
    const uint64_t maxLinks = static_cast<uint64_t>(UsableClusterCount(ctx)) + 1;
    uint32_t current = first;
    uint32_t marker = first;
    uint64_t sinceMarker = 0, markerDistance = 1;
    while (chain.size() <= maxLinks) {
        uint32_t next = NextCluster(current, fat.entry(current), v);
        if (next == 0 || next == marker) break;
        chain.push_back(next);
        current = next;
        if (++sinceMarker == markerDistance) {
            marker = current;
            markerDistance *= 2;
            sinceMarker = 0;
        }
    }
}

}  // namespace rekovo
