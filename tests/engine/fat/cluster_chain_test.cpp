/*
 * Writes chosen FAT entries into an in-memory volume, lets BuildClusterChain follow them from a
 * first cluster and compares the list left in ctx.clusterChain. A table covers the entry widths
 * and end marks of the four volume kinds. Separate tests bound the length of looping chains and
 * count device reads. The FAT is filled in first, then install ties the volume to the context,
 * then the chain is built.
 */
#include "engine/fat/cluster_chain.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/fat_builder.h"

namespace rekovo {
namespace {

struct ChainCase {
    const char* name;
    VolumeKind kind;
    // Clusters not listed here keep the builder's initial entry, which ends a chain: with an empty
    // list, a walk from 40 gives {40}.
    std::vector<std::pair<uint32_t, uint32_t>> fat;  // cluster -> value
    uint32_t first;
    std::vector<uint32_t> expected;
};

class ClusterChains : public testing::TestWithParam<ChainCase> {};

TEST_P(ClusterChains, FollowTheFat) {
    const ChainCase& c = GetParam();
    test::FatVolumeBuilder volume(c.kind, 600);
    for (auto [cluster, value] : c.fat) volume.setFat(cluster, value);
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    volume.install(ctx);
    BuildClusterChain(ctx, c.first);
    EXPECT_EQ(ctx.clusterChain, c.expected);
}

// The first cluster is kept whatever its entry says, except for cluster 1 on FAT16, which gives an
// empty chain. FAT32 masks 0xF0000006 to 6 and goes on; the same mask on the exFAT value
// 0x10000006 would wrongly give {5, 6}. In the FAT12 neighbours case, entry 6 lies off the chain
// but shares a byte with entry 7, so its 0xABC shows up if the wrong half of that byte is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClusterChains,
    testing::Values(
        ChainCase{"Fat16Chain", VolumeKind::Fat16, {{5, 6}, {6, 9}, {9, 0xFFFF}}, 5, {5, 6, 9}},
        ChainCase{"Fat16BadClusterMarkEnds", VolumeKind::Fat16, {{5, 6}, {6, 0xFFF7}}, 5, {5, 6}},
        ChainCase{"Fat32Chain", VolumeKind::Fat32, {{5, 300}, {300, 0x0FFFFFF8}}, 5, {5, 300}},
        // The reserved top bits of a FAT32 entry carry no meaning.
        ChainCase{"Fat32TopBitsIgnored",
                  VolumeKind::Fat32,
                  {{5, 0xF0000006}, {6, 0x0FFFFFFF}},
                  5,
                  {5, 6}},
        ChainCase{"DeletedFileHasOnlyItsFirstCluster", VolumeKind::Fat16, {}, 40, {40}},
        ChainCase{"PointsToItself", VolumeKind::Fat32, {{7, 7}}, 7, {7}},
        ChainCase{"FreeEntryOneEnds", VolumeKind::Fat16, {{5, 1}}, 5, {5}},
        ChainCase{"Fat16RootDoesNothing", VolumeKind::Fat16, {{1, 5}}, 1, {}},
        // Entries 341 and 342 share bytes 511 to 513: the first sector's last
        // byte and the second's first two.
        ChainCase{"Fat12AcrossTheSectorBoundary",
                  VolumeKind::Fat12,
                  {{340, 341}, {341, 342}, {342, 343}, {343, 0xFFF}},
                  340,
                  {340, 341, 342, 343}},
        ChainCase{"Fat12OddAndEvenNeighbours",
                  VolumeKind::Fat12,
                  {{4, 5}, {5, 7}, {6, 0xABC}, {7, 0xFF8}},
                  4,
                  {4, 5, 7}},
        ChainCase{"Fat12BadClusterMarkEnds", VolumeKind::Fat12, {{9, 10}, {10, 0xFF7}}, 9, {9, 10}},
        ChainCase{"ExfatChain", VolumeKind::Exfat, {{5, 8}, {8, 0xFFFFFFFF}}, 5, {5, 8}},
        // exFAT entries are 32 bits wide: no top bits to mask off.
        ChainCase{"ExfatHighValueEnds", VolumeKind::Exfat, {{5, 0x10000006}}, 5, {5}}),
    test::CaseName());

TEST(ClusterChain, LoopThroughSeveralClustersEnds) {
    test::FatVolumeBuilder volume(VolumeKind::Fat32, 600);
    volume.setFat(10, 11);
    volume.setFat(11, 12);
    volume.setFat(12, 10);
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    volume.install(ctx);
    BuildClusterChain(ctx, 10);
    // Cut within twice the loop: a looping folder is not read 200 times over.
    ASSERT_GE(ctx.clusterChain.size(), 3u);
    // 6 is two rounds of the three-cluster loop; the exact cut is left open.
    EXPECT_LE(ctx.clusterChain.size(), 6u);
    EXPECT_EQ(ctx.clusterChain[0], 10u);
    EXPECT_EQ(ctx.clusterChain[1], 11u);
    EXPECT_EQ(ctx.clusterChain[2], 12u);
}

TEST(ClusterChain, LoopBackIntoTheMiddleEnds) {
    test::FatVolumeBuilder volume(VolumeKind::Fat16, 600);
    volume.chain({5, 6, 7, 8, 9, 10, 11});
    // Must come after chain(), since it replaces the entry of the run's last cluster.
    volume.setFat(11, 8);  // 5 6 7 [8 9 10 11] 8 ...
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    volume.install(ctx);
    BuildClusterChain(ctx, 5);
    ASSERT_GE(ctx.clusterChain.size(), 7u);
    // Seven distinct clusters, then at most two more rounds of the four-cluster loop 8 to 11: 15
    // in all.
    EXPECT_LE(ctx.clusterChain.size(), 7u + 2 * 4);
    EXPECT_EQ(std::vector<uint32_t>(ctx.clusterChain.begin(), ctx.clusterChain.begin() + 7),
              (std::vector<uint32_t>{5, 6, 7, 8, 9, 10, 11}));
}

// FAT16 entries take two bytes, so the entry of cluster 599 starts at byte 1198, in the third
// 512-byte sector. Reading a sector again for each entry would give hundreds of reads instead of
// 3.
TEST(ClusterChain, EachFatSectorIsReadOncePerRun) {
    test::FatVolumeBuilder volume(VolumeKind::Fat16, 1000);
    std::vector<uint32_t> clusters;
    for (uint32_t c = 2; c < 600; ++c) clusters.push_back(c);  // spans three FAT sectors
    volume.chain(clusters);
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    FaultInjectingDevice* device = volume.install(ctx);
    BuildClusterChain(ctx, 2);
    EXPECT_EQ(ctx.clusterChain, clusters);
    EXPECT_EQ(device->reads().size(), 3u);
}

}  // namespace
}  // namespace rekovo
