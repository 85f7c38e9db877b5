// Preview reading: the cap at the preview limit, the stop, and the bytes of
// real files compared with what `rekovo-cli cat` writes for them.

#include "engine/extract/preview_extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "disk/block_device.h"
#include "engine/scan_driver.h"
#include "support/exercise.h"
#include "support/listings.h"
#include "support/ntfs_builders.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

using test::Bytes;

TEST(CappedOutputSink, PassesNoMoreThanItsLimit) {
    for (uint64_t written : {kPreviewLimit - 1, kPreviewLimit, kPreviewLimit + 1}) {
        BufferOutputSink kept;
        CappedOutputSink sink(kept, kPreviewLimit);
        // Written in two parts with different values, so the limit is reached in the second part
        // and the last byte kept shows where it came from.
        Bytes half(written / 2, 7), rest(written - written / 2, 9);
        EXPECT_EQ(sink.write(half.data(), half.size()), 0);
        // Bytes over the limit are dropped and the write still returns 0, so the writer does not
        // take the cap for an error.
        EXPECT_EQ(sink.write(rest.data(), rest.size()), 0);
        EXPECT_EQ(sink.write(rest.data(), 1), 0);
        // One more byte follows the two parts. Starting from kPreviewLimit - 1 it still fits and
        // fills the sink exactly; in the other two rounds it is dropped.
        EXPECT_EQ(kept.bytes.size(), std::min(written + 1, kPreviewLimit)) << written;
        EXPECT_EQ(kept.bytes.back(), 9);
    }
}

// A file of the given size that is all one hole: its content costs no disk.
class HexPreviewOfHole : public testing::Test {
protected:
    test::NtfsTestVolume v{65536, 8, 4, 64};
    ItemNode node;

    // Each call writes record 40 and the node anew, so one volume serves for all sizes in turn.
    void MakeFile(uint64_t size) {
        // Rounds up to whole clusters: 8193 bytes need (8193 + 4095) / 4096 = 3.
        uint32_t clusters = static_cast<uint32_t>((size + 4095) / 4096);
        test::RecordBuilder b;
        b.standardInfo(0, 0).fileName(5, u"big.bin");
        // A start cluster of 0 makes the run a hole. The last argument is the number of the last
        // cluster, counted from 0, hence one less than their count.
        b.nonResidentData(test::RunListBytes({{clusters, 0}}), size, 0, clusters - 1);
        v.putRecord(40, b.build());
        node.recordLba = v.recordLba(40);
        node.size = size;
    }
};

TEST_F(HexPreviewOfHole, IsReadUpToTheLimitAndRefusedOneByteOver) {
    for (uint64_t size : {kPreviewLimit - 1, kPreviewLimit, kPreviewLimit + 1}) {
        MakeFile(size);
        HexPreview preview = PrepareHexPreview(v.ctx, node);
        // A file of exactly the limit is still shown. One byte more gives no bytes at all, not a
        // cut-off beginning.
        if (size > kPreviewLimit) {
            EXPECT_EQ(preview.outcome, PreviewOutcome::TooLarge);
            EXPECT_TRUE(preview.bytes.empty());
        } else {
            EXPECT_EQ(preview.outcome, PreviewOutcome::Ready) << size;
            EXPECT_EQ(preview.bytes.size(), size);
            EXPECT_EQ(preview.bytes, Bytes(size, 0));
        }
        // Whether the preview was made or refused, the context is left idle, with no operation
        // marked as running and no byte count behind.
        EXPECT_EQ(v.ctx.keepRunning.load(), 0u);
        EXPECT_EQ(v.ctx.currentFileBytes, 0u);
    }
}

// A preview runs as an operation of its own, so one bad sector under the
// file leaves only that sector's bytes zero, not the rest of its block.
TEST(HexPreview, ABadSectorLeavesOnlyItselfZero) {
    test::NtfsTestVolume v{65536, 8, 4, 64};
    Bytes data(2 * 4096, 'x');
    v.putCluster(1000, data);
    test::RecordBuilder b;
    b.standardInfo(0, 0).fileName(5, u"bad.bin");
    b.nonResidentData(test::RunListBytes({{2, 1000}}), data.size(), 0, 1);
    v.putRecord(40, b.build());
    ItemNode node;
    node.recordLba = v.recordLba(40);
    node.size = data.size();
    // A cluster has 8 sectors, so this is the second sector of cluster 1000, which holds file
    // bytes 512 to 1023. Those are the bytes set to zero in the expected data below; the rest of
    // that cluster and the whole next one must come through.
    v.faults->failSector(1000 * 8 + 1, EIO);
    HexPreview preview = PrepareHexPreview(v.ctx, node);
    ASSERT_EQ(preview.outcome, PreviewOutcome::Ready);
    std::fill(data.begin() + 512, data.begin() + 1024, 0);
    EXPECT_EQ(preview.bytes, data);
}

// Clears keepRunning, as the Stop button does, at the first read of data.
class StoppingDevice : public BlockDevice {
public:
    StoppingDevice(std::unique_ptr<BlockDevice> inner, RecoveryContext& ctx, uint64_t dataOffset)
        : inner_(std::move(inner)), ctx_(ctx), dataOffset_(dataOffset) {}
    int readAt(void* buffer, size_t count, uint64_t offset) override {
        // Reads below dataOffset_, such as that of the file's record, leave the flag alone, so the
        // preview gets as far as the content. The read itself still succeeds: the stop has to be
        // noticed from the flag, not from an error.
        if (offset >= dataOffset_) ctx_.keepRunning = 0;
        return inner_->readAt(buffer, count, offset);
    }
    uint64_t sizeBytes() const override { return inner_->sizeBytes(); }

private:
    std::unique_ptr<BlockDevice> inner_;
    RecoveryContext& ctx_;
    uint64_t dataOffset_;
};

TEST(HexPreview, StopsWhenTheUserStopsIt) {
    test::NtfsTestVolume v{65536, 8, 4, 64};
    v.putCluster(1000, Bytes(40 * 4096, 'x'));
    test::RecordBuilder b;
    b.standardInfo(0, 0).fileName(5, u"long.bin");
    b.nonResidentData(test::RunListBytes({{40, 1000}}), 40 * 4096, 0, 39);
    v.putRecord(40, b.build());
    ItemNode node;
    node.recordLba = v.recordLba(40);
    node.size = 40 * 4096;
    // The wrapper takes over the old device and then replaces it in the context. The offset is
    // that of cluster 1000, where the file's data starts.
    v.ctx.deviceHandle =
        std::make_unique<StoppingDevice>(std::move(v.ctx.deviceHandle), v.ctx, 1000 * 4096ull);
    HexPreview preview = PrepareHexPreview(v.ctx, node);
    EXPECT_EQ(preview.outcome, PreviewOutcome::Stopped);
    // What was read before the stop is thrown away, so a partial preview is not mistaken for the
    // whole file.
    EXPECT_TRUE(preview.bytes.empty());
    EXPECT_EQ(v.ctx.keepRunning.load(), 0u);
}

struct FixtureFile {
    const char* image;
    const char* path;
};

class PreviewOfFixtureFile : public testing::TestWithParam<FixtureFile> {};

// The preview holds exactly what a save writes, and the recorded bytes.
TEST_P(PreviewOfFixtureFile, MatchesCat) {
    const FixtureFile& c = GetParam();
    std::string image = test::Decompressed(test::FixturePath(std::string(c.image) + ".img.xz"));
    RecordingFrontend ui;
    RecoveryContext ctx;
    ctx.frontend = &ui;
    int error = 0;
    ctx.deviceHandle = FileBlockDevice::open(image, &error);
    ASSERT_TRUE(ctx.deviceHandle) << error;
    ASSERT_TRUE(test::LoadMounted(ctx));
    // Set for the scan and cleared after it, so the preview starts from an idle context.
    ctx.keepRunning = 1;
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    ctx.keepRunning = 0;
    auto items = test::ItemsByPath(ctx.rootItem);
    // Has to come before items[...], which would add a null pointer for a missing path, to be
    // dereferenced at once.
    ASSERT_TRUE(items.count(c.path)) << c.path;
    const ItemNode& node = *items[c.path];

    HexPreview preview = PrepareHexPreview(ctx, node);
    ASSERT_EQ(preview.outcome, PreviewOutcome::Ready);
    std::string cat;
    ASSERT_EQ(
        test::RunCommand(
            test::Cli() + " cat " + test::ShellQuote(image) + " " + test::ShellQuote(c.path), &cat),
        0);
    EXPECT_EQ(preview.bytes.size(), node.size);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes; EXPECT_EQ would print
    // the contents.
    EXPECT_TRUE(Bytes(cat.begin(), cat.end()) == preview.bytes)
        << c.path << ": " << preview.bytes.size() << " bytes previewed, " << cat.size()
        << " from cat";
    // The recorded hash is a check from outside: preview and cat could agree on the same wrong
    // bytes.
    for (const test::RecordLine& r : test::ReadFixtureRecord(c.image)) {
        if (r.path != c.path) continue;
        EXPECT_EQ(test::BufferMd5(preview.bytes), r.md5) << c.path;
    }
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreviewOfFixtureFile,
    testing::Values(FixtureFile{"ntfs-512", "Sparse/sparse.bin"},
                    FixtureFile{"ntfs-4k", "Sparse/sparse.bin"},
                    FixtureFile{"ntfs-512", "Compressed/Server Log.txt"},
                    FixtureFile{"ntfs-512", "Compressed/Old Server Log.txt"},
                    FixtureFile{"ntfs-512", "Links/Linked Photo.jpg"},
                    FixtureFile{"ntfs-4k", "Links/Linked Photo.jpg"},
                    FixtureFile{"fat32", "Documents/Deleted Fragmented Report.doc"},
                    FixtureFile{"fat16-64m", "Documents/Deleted Fragmented Report.doc"}),
    [](const testing::TestParamInfo<FixtureFile>& p) {
        // Test names may hold letters, digits and underscores, so "ntfs-512" with
        // "Sparse/sparse.bin" becomes "ntfs_512_Sparse_sparse_bin". The image is part of the name
        // because some paths are used with two images.
        std::string id = std::string(p.param.image) + "_" + p.param.path;
        for (char& ch : id)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return id;
    });

}  // namespace
}  // namespace rekovo
