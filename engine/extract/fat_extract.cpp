/*
 * Copies a FAT file's clusters to the sink, either along its chain or straight on from its first
 * cluster. The chain is built first, and its length against the file's size decides between the
 * two. Both ways feed the same Transfer, which reads a piece, cuts it at the file's size and keeps
 * the count that ends the loops.
 */
#include "engine/extract/fat_extract.h"

#include <algorithm>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/extract/output_sink.h"
#include "engine/fat/cluster_chain.h"
#include "engine/fat/fat_geometry.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

constexpr uint32_t kClustersPerTransfer = 16;

// The state of one file's copy. `written` never passes `size`, because piece() caps each write at
// what is left, so the subtraction there cannot wrap. The buffer holds kClustersPerTransfer
// clusters, the most a call may ask for.
struct Transfer {
    RecoveryContext& ctx;
    OutputSink& output;
    uint64_t size;
    std::vector<uint8_t> buffer;
    uint64_t written = 0;

    bool wantsMore() const { return written < size && ExtractionMayContinue(ctx); }

    // Reads `clusters` clusters at `lba` and writes what the file still lacks.
    void piece(uint64_t lba, uint32_t clusters) {
        size_t bytes = static_cast<size_t>(clusters) * ctx.volume.bytesPerCluster;
        ReadSectors(ctx, buffer.data(), bytes, lba);
        // With 5000 bytes left and 8192 read, 5000 are written, and unreadable bytes count only
        // within those.
        size_t useful = static_cast<size_t>(std::min<uint64_t>(bytes, size - written));
        ctx.currentFileUnreadableBytes += UnreadableBytesIn(ctx, 0, useful);
        WriteOutput(ctx, output, buffer.data(), useful);
        written += useful;
    }
};

}  // namespace

ExtractResult ExtractFatFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output) {
    const VolumeInfo& v = ctx.volume;
    if (node.size == 0 || v.bytesPerCluster == 0) return ExtractResult::Written;
    BuildClusterChain(ctx, node.key);
    std::vector<uint32_t> chain;
    chain.swap(ctx.clusterChain);
    const bool followChain = ChainFitsSize(chain.size(), v.bytesPerCluster, node.size);

    Transfer t{ctx, output, node.size,
               std::vector<uint8_t>(static_cast<size_t>(kClustersPerTransfer) * v.bytesPerCluster)};
    if (followChain) {
        // Consecutive clusters go in one read, up to a transfer's worth.
        size_t i = 0;
        while (t.wantsMore() && i < chain.size()) {
            uint32_t first = chain[i];
            uint32_t run = 1;
            // A chain of 5, 6, 7, 9 gives one read of three clusters from 5, then one of a single
            // cluster from 9.
            while (run < kClustersPerTransfer && i + run < chain.size() &&
                   chain[i + run] == first + run)
                ++run;
            i += run;
            t.piece(FatClusterLba(v, first), run);
        }
    } else {
        // A damaged size must not read on past the volume's last cluster.
        const uint64_t end = uint64_t{UsableClusterCount(ctx)} + 2;
        // Cluster numbers start at 2, so 100 usable clusters are 2 to 101 and `end` is 102.
        for (uint64_t cluster = node.key; t.wantsMore() && cluster < end;) {
            auto run =
                static_cast<uint32_t>(std::min<uint64_t>(kClustersPerTransfer, end - cluster));
            t.piece(FatClusterLba(v, static_cast<uint32_t>(cluster)), run);
            cluster += run;
        }
    }
    return ExtractResult::Written;
}

}  // namespace rekovo
