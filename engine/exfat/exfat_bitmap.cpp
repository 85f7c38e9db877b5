/*
 * Finds the allocation bitmap through the root folder and answers from it which clusters are in
 * use. Locate comes first: it records the bitmap's length and cluster chain, which inUse and
 * readAll need to turn a place in the bitmap into a device sector. inUse keeps the last sector it
 * read, so queries in rising cluster order share reads; readAll leaves that sector alone.
 */
#include "engine/exfat/exfat_bitmap.h"

#include <algorithm>

#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_entry_layout.h"
#include "engine/fat/cluster_chain.h"
#include "engine/fat/fat_geometry.h"
#include "engine/le_reader.h"
#include "engine/sector_reader.h"

namespace rekovo {

std::optional<ExfatBitmap> ExfatBitmap::Locate(RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    if (v.bytesPerCluster == 0 || v.bytesPerSector == 0) return std::nullopt;
    std::vector<uint8_t> root(v.bytesPerCluster);
    ReadSectors(ctx, root.data(), root.size(), FatClusterLba(v, v.rootCluster));
    const LeReader r(root);
    for (size_t o = 0; r.fits(o, kExfatEntryBytes); o += kExfatEntryBytes) {
        const uint8_t type = r.u8(o + exfat_entry::kType);
        if (type == exfat_entry::kEndOfFolder) break;
        if (type != exfat_entry::kAllocationBitmap || (r.u8(o + exfat_bitmap::kFlags) & 1) != 0)
            continue;
        ExfatBitmap bitmap;
        bitmap.bytes_ = r.u64(o + exfat_bitmap::kDataLength);
        // The chain is built in ctx.clusterChain, replacing what was there; the swap then moves it
        // into the bitmap and leaves the context an empty one.
        BuildClusterChain(ctx, r.u32(o + exfat_bitmap::kFirstCluster));
        bitmap.clusters_.swap(ctx.clusterChain);
        bitmap.sector_.resize(v.bytesPerSector);
        return bitmap;
    }
    return std::nullopt;
}

bool ExfatBitmap::inUse(RecoveryContext& ctx, uint32_t cluster) {
    const VolumeInfo& v = ctx.volume;
    if (cluster < 2) return true;
    // Cluster 2 is bit 0 of byte 0. Cluster 35 is bit 33, so byte 4, bit 1.
    const uint64_t byte = (uint64_t{cluster} - 2) / 8;
    const uint64_t link = byte / v.bytesPerCluster;
    // The second test catches a chain shorter than the declared length before clusters_ is
    // indexed.
    if (byte >= bytes_ || link >= clusters_.size()) return true;
    const uint64_t inCluster = byte % v.bytesPerCluster;
    const uint64_t lba = FatClusterLba(v, clusters_[link]) + inCluster / v.bytesPerSector;
    if (lba != loadedLba_) {
        ReadSectors(ctx, sector_.data(), sector_.size(), lba);
        loadedLba_ = lba;
    }
    return (sector_[inCluster % v.bytesPerSector] >> ((cluster - 2) % 8)) & 1;
}

std::optional<std::vector<uint8_t>> ExfatBitmap::readAll(RecoveryContext& ctx) const {
    const VolumeInfo& v = ctx.volume;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> cluster(v.bytesPerCluster);
    for (size_t link = 0; link < clusters_.size() && bits.size() < bytes_; ++link) {
        if (ReadSectors(ctx, cluster.data(), cluster.size(), FatClusterLba(v, clusters_[link])) ==
                0 ||
            !ctx.lastReadGaps.empty())
            return std::nullopt;
        // The last cluster is cut to the declared length: 5000 bytes in clusters of 4096 are taken
        // as 4096 and 904.
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>(cluster.size(), bytes_ - bits.size()));
        bits.insert(bits.end(), cluster.begin(),
                    cluster.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return bits;
}

}  // namespace rekovo
