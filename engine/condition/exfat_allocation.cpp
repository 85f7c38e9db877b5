/*
 * Turns the exFAT bitmap into a ClusterSet indexed by cluster number. ExfatBitmap finds the bitmap
 * and reads it whole; a failure in either step gives no set at all rather than a partial one.
 */
#include "engine/condition/exfat_allocation.h"

#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_bitmap.h"
#include "engine/fat/fat_geometry.h"

namespace rekovo {

std::optional<ClusterSet> LoadExfatAllocation(RecoveryContext& ctx) {
    std::optional<ExfatBitmap> bitmap = ExfatBitmap::Locate(ctx);
    if (!bitmap) return std::nullopt;
    std::optional<std::vector<uint8_t>> bits = bitmap->readAll(ctx);
    if (!bits) return std::nullopt;
    const uint64_t clusters = uint64_t{UsableClusterCount(ctx)};
    ClusterSet set(clusters + 2);
    // Bit 0 of the bitmap stands for cluster 2, so slots 0 and 1 have no bit and are set by hand;
    // bit 9 lands in slot 11.
    set.set(0);
    set.set(1);
    for (uint64_t i = 0; i < clusters; ++i) {
        // A cluster the bitmap is too short to cover counts as in use.
        const bool inUse = i / 8 >= bits->size() || (((*bits)[i / 8] >> (i % 8)) & 1) != 0;
        if (inUse) set.set(i + 2);
    }
    return set;
}

}  // namespace rekovo
