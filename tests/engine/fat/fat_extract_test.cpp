/*
 * Runs ExtractFatFile on volumes made by FatVolumeBuilder and checks which clusters reach the
 * output sink. A test lays out the volume, installs it into a RecoveryContext, describes the file
 * with an ItemNode (key is its first cluster, size its length in bytes) and extracts. The
 * parameterized cases settle when the FAT chain is followed and when clusters are read in a row;
 * the single tests cover read sizes, stopping, a failing sink and an unreadable sector.
 */
#include "engine/extract/fat_extract.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/extract/output_sink.h"
#include "engine/sector_reader.h"
#include "support/case_name.h"
#include "support/fat_builder.h"
#include "support/recording_frontend.h"

namespace rekovo {
namespace {

constexpr uint32_t kCluster = 4096;  // 8 sectors

struct ExtractCase {
    const char* name;
    std::vector<uint32_t> chain;  // the FAT chain of the file (empty: deleted)
    uint32_t first;
    uint64_t size;
    std::vector<uint32_t> expectedClusters;  // whose bytes make up the output
};

class FatExtraction : public testing::TestWithParam<ExtractCase> {};

TEST_P(FatExtraction, ChainOrContiguous) {
    const ExtractCase& c = GetParam();
    test::FatVolumeBuilder volume(VolumeKind::Fat32, 200, 8);
    // Each cluster gets a different last argument, so that output taken from the wrong cluster
    // does not compare equal.
    for (uint32_t n = 3; n < 100; ++n) volume.fill(n, 1, static_cast<uint8_t>(n));
    if (!c.chain.empty()) volume.chain(c.chain);
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    volume.install(ctx);
    ItemNode node;
    node.key = c.first;
    node.size = c.size;
    BufferOutputSink out;
    EXPECT_EQ(ExtractFatFile(ctx, node, out), ExtractResult::Written);
    std::vector<uint8_t> expected;
    for (uint32_t n : c.expectedClusters)
        expected.insert(expected.end(), volume.cluster(n), volume.cluster(n) + kCluster);
    // The last cluster counts only up to the file's size: 10000 bytes out of 12288. The minimum
    // matters for the damaged size, where three clusters must not be grown to 4000000000 bytes.
    expected.resize(std::min<uint64_t>(c.size, expected.size()));
    EXPECT_EQ(out.bytes, expected);
}

// The chain cases fit a limit of size / 4096 + 1 clusters, rounded down: 9000 bytes allow 3, so a
// chain of 4 is dropped, while 8192 bytes also allow 3 and that chain is followed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatExtraction,
    testing::Values(
        // The chain of a deleted file has one cluster: read on from it.
        ExtractCase{"DeletedFileReadsOnFromItsFirstCluster", {}, 10, 10000, {10, 11, 12}},
        // Four clusters for 9000 bytes: too many, so not followed.
        ExtractCase{"ChainTooLongIsNotFollowed", {10, 50, 60, 70}, 10, 9000, {10, 11, 12}},
        // 8192 bytes with three clusters: one more than needed is allowed.
        ExtractCase{"ChainOneClusterLongerIsFollowed", {10, 50, 60}, 10, 8192, {10, 50}},
        ExtractCase{"FragmentedChain",
                    {10, 11, 40, 41, 42, 20},
                    10,
                    5 * kCluster + 1,
                    {10, 11, 40, 41, 42, 20}},
        ExtractCase{"ExactFit", {30, 31}, 30, 2 * kCluster, {30, 31}},
        ExtractCase{"EmptyFileWritesNothing", {}, 10, 0, {}},
        // A damaged size cannot read on past the last of the 200 clusters.
        ExtractCase{"ReadingOnStopsAtTheVolumesEnd", {}, 199, 4000000000, {199, 200, 201}}),
    test::CaseName());

TEST(FatExtraction, ConsecutiveClustersGoInOneReadOfUpToSixteen) {
    test::FatVolumeBuilder volume(VolumeKind::Fat32, 200, 8);
    std::vector<uint32_t> chain;
    for (uint32_t n = 10; n < 30; ++n) chain.push_back(n);  // 20 clusters
    chain.push_back(90);
    volume.chain(chain);
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    FaultInjectingDevice* device = volume.install(ctx);
    ItemNode node;
    node.key = 10;
    node.size = 21ull * kCluster;
    BufferOutputSink out;
    ExtractFatFile(ctx, node, out);
    EXPECT_EQ(out.bytes.size(), node.size);
    std::vector<size_t> dataReads;
    // Reads below one cluster are not file data here and are left out. Clusters 10 to 29 are
    // consecutive, so they split into 16 and 4; cluster 90 stands apart and needs its own read.
    for (const auto& read : device->reads())
        if (read.count >= kCluster) dataReads.push_back(read.count / kCluster);
    EXPECT_EQ(dataReads, (std::vector<size_t>{16, 4, 1}));
}

TEST(FatExtraction, StopEndsExtraction) {
    test::FatVolumeBuilder volume(VolumeKind::Fat16, 200, 8);
    RecoveryContext ctx;
    volume.install(ctx);
    ItemNode node;
    node.key = 10;
    node.size = 40 * kCluster;
    // Cleared before the call, so not even the first of the 40 clusters may be written.
    ctx.keepRunning = 0;
    BufferOutputSink stopped;
    ExtractFatFile(ctx, node, stopped);
    EXPECT_TRUE(stopped.bytes.empty());
}

// A sink that fails like a full disk.
class FullDisk : public OutputSink {
public:
    // A nonzero return is an errno value; its strerror text is what the user must see.
    int write(const void*, size_t) override { return ENOSPC; }
};

TEST(FatExtraction, FailedWriteIsReportedAndAborts) {
    test::FatVolumeBuilder volume(VolumeKind::Fat16, 200, 8);
    RecordingFrontend ui;
    RecoveryContext ctx;
    ctx.frontend = &ui;
    ctx.keepRunning = 1;
    volume.install(ctx);
    ItemNode node;
    node.key = 10;
    node.size = 100;
    FullDisk out;
    EXPECT_THROW(ExtractFatFile(ctx, node, out), AbortException);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_EQ(ui.messages[0].text, std::strerror(ENOSPC));
}

TEST(FatExtraction, BadSectorReadsAsZeros) {
    test::FatVolumeBuilder volume(VolumeKind::Fat16, 200, 8);
    volume.fill(10, 2, 1);
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    FaultInjectingDevice* device = volume.install(ctx);
    // The cluster's address comes from ctx.volume, so the volume has to be installed first.
    uint64_t lba = FatClusterLba(ctx.volume, 11);
    device->failSector(lba, EIO);
    ItemNode node;
    node.key = 10;
    node.size = 2 * kCluster;
    BufferOutputSink out;
    ExtractFatFile(ctx, node, out);
    ASSERT_EQ(out.bytes.size(), node.size);
    EXPECT_EQ(out.bytes[kCluster - 1], volume.cluster(10)[kCluster - 1]);
    // Only the failed sector turns to zeros: bytes 4096 to 4607. The bytes on both sides of it
    // must still be the volume's own.
    for (size_t i = kCluster; i < kCluster + 512; ++i) ASSERT_EQ(out.bytes[i], 0) << i;
    EXPECT_EQ(out.bytes[kCluster + 512], volume.cluster(11)[512]);
}

}  // namespace
}  // namespace rekovo
