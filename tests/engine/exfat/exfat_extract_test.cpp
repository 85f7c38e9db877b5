// Extraction of exFAT files from a volume built in memory: consecutive
// clusters or the FAT chain, zeros past the valid data length, and a deleted
// file whose chain was cleared, read as far as the allocation bitmap allows.

#include "engine/extract/exfat_extract.h"

#include <gtest/gtest.h>

#include "engine/extract/output_sink.h"
#include "engine/item_node.h"
#include "support/fat_builder.h"

namespace rekovo {
namespace {

constexpr uint32_t kRootCluster = 2;
constexpr uint32_t kBitmapCluster = 3;

// 64 clusters of 512 bytes; the root holds the allocation bitmap's entry,
// and the bitmap marks the root, itself and `inUse`.
struct ExfatVolume {
    test::FatVolumeBuilder builder{VolumeKind::Exfat, 64};
    RecordingFrontend ui;
    RecoveryContext ctx;

    explicit ExfatVolume(std::initializer_list<uint32_t> inUse) {
        uint8_t* entry = builder.cluster(kRootCluster);
        entry[0] = 0x81;
        entry[20] = kBitmapCluster;
        entry[24] = 8;  // bytes: 64 bits
        builder.chain({kRootCluster});
        builder.chain({kBitmapCluster});
        uint8_t* bitmap = builder.cluster(kBitmapCluster);
        for (uint32_t cluster : {kRootCluster, kBitmapCluster})
            bitmap[(cluster - 2) / 8] |= static_cast<uint8_t>(1 << ((cluster - 2) % 8));
        for (uint32_t cluster : inUse)
            bitmap[(cluster - 2) / 8] |= static_cast<uint8_t>(1 << ((cluster - 2) % 8));
        for (uint32_t c = 4; c < 66; ++c) builder.fill(c, 1, static_cast<uint8_t>(c));
    }

    std::vector<uint8_t> extract(const ItemNode& node) {
        builder.install(ctx);
        ctx.volume.rootCluster = kRootCluster;
        ctx.frontend = &ui;
        ctx.keepRunning = 1;
        ctx.currentFileBytes = 0;
        BufferOutputSink out;
        EXPECT_EQ(ExtractExfatFile(ctx, node, out), ExtractResult::Written);
        return out.bytes;
    }

    std::vector<uint8_t> clusters(std::initializer_list<uint32_t> list, size_t bytes) {
        std::vector<uint8_t> content;
        for (uint32_t c : list)
            content.insert(content.end(), builder.cluster(c), builder.cluster(c) + 512);
        content.resize(bytes);
        return content;
    }
};

ItemNode File(uint32_t first, uint64_t size, bool contiguous, bool present) {
    ItemNode node;
    node.key = first;
    node.size = size;
    node.validSize = size;
    node.contiguous = contiguous;
    node.flags = present ? ITEM_PRESENT : 0;
    return node;
}

TEST(ExfatExtract, ConsecutiveClustersWithZerosPastTheValidLength) {
    ExfatVolume volume({10, 11, 12, 13});
    ItemNode file = File(10, 4 * 512 - 100, true, true);
    file.validSize = 700;
    std::vector<uint8_t> want = volume.clusters({10, 11}, 700);
    want.resize(file.size, 0);
    EXPECT_EQ(volume.extract(file), want);
}

TEST(ExfatExtract, FragmentedFileFollowsItsChain) {
    ExfatVolume volume({10, 14, 12});
    volume.builder.chain({10, 14, 12});
    const ItemNode file = File(10, 3 * 512 - 1, false, true);
    EXPECT_EQ(volume.extract(file), volume.clusters({10, 14, 12}, file.size));
}

// Other drivers leave a deleted file's FAT entries: the chain is followed,
// whatever the bitmap says.
TEST(ExfatExtract, DeletedFileWhoseChainSurvivedFollowsIt) {
    ExfatVolume volume({11, 13});
    volume.builder.chain({10, 12, 14});
    const ItemNode file = File(10, 3 * 512, false, false);
    EXPECT_EQ(volume.extract(file), volume.clusters({10, 12, 14}, file.size));
}

// The chain cleared, the file is read from its first cluster on while the
// clusters are free: cluster 13 is another file's, so three clusters come.
TEST(ExfatExtract, DeletedFileWithItsChainClearedStopsAtAnotherFilesCluster) {
    ExfatVolume volume({13});
    const ItemNode file = File(10, 5 * 512, false, false);
    EXPECT_EQ(volume.extract(file), volume.clusters({10, 11, 12}, 3 * 512));
    // Without a FAT chain to begin with, the same.
    EXPECT_EQ(volume.extract(File(10, 5 * 512, true, false)),
              volume.clusters({10, 11, 12}, 3 * 512));
    // An existing file's clusters are its own.
    EXPECT_EQ(volume.extract(File(10, 5 * 512, true, true)),
              volume.clusters({10, 11, 12, 13, 14}, 5 * 512));
}

}  // namespace
}  // namespace rekovo
