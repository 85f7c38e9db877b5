// The NTFS engine on a volume made on Windows, checked against what an
// independent tool sees in it.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/boot_sector.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/ntfs_extract.h"
#include "engine/extract/output_sink.h"
#include "engine/item_tree.h"
#include "engine/ntfs/mft_scan.h"
#include "engine/sector_reader.h"
#include "engine/unreachable_folders.h"
#include "support/ntfs_builders.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

// What the listing says of one item. The size of a folder is read but not compared.
struct Expected {
    bool folder;
    bool deleted;
    uint64_t size;
    std::string md5;
};

// kind state size md5 path, from the tool's listing.
std::map<std::string, Expected> ReadListing(const std::string& path) {
    // Keyed by path, so a path listed twice keeps its last line. Unlike a record with a header
    // line, the first line here is already an item.
    std::map<std::string, Expected> listing;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, state, size, md5, name;
        std::getline(fields, kind, '\t');
        std::getline(fields, state, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, md5, '\t');
        // No tab as delimiter: the path is the rest of the line, whatever it contains.
        std::getline(fields, name);
        // std::stoull throws if the size field does not start with a number, which ends the test.
        listing[name] = {kind == "folder", state == "deleted", std::stoull(size), md5};
    }
    return listing;
}

class JpegSearchImage : public testing::Test {
protected:
    RecordingFrontend ui;
    RecoveryContext ctx;
    std::string listing;

    // The order matters: the device must be open before the volume is loaded, the fixed nodes must
    // exist before the scan hangs items under them, and the two moves to Lost need the finished
    // tree. 5 is the record number of the NTFS root folder.
    void SetUp() override {
        std::string xz = test::SharedTestDataPath("8-jpeg-search.dd.xz");
        listing = test::SharedTestDataPath("8-jpeg-search.tsk.tsv");
        ctx.frontend = &ui;
        ctx.partitionName = test::Decompressed(xz);
        ctx.volume.bytesPerSector = 512;
        ASSERT_TRUE(OpenDevice(ctx));
        ASSERT_EQ(LoadVolume(ctx), VolumeLoad::Loaded);
        ctx.keepRunning = 1;
        CreateFixedNodes(ctx, 5);
        ScanMft(ctx);
        MoveOrphansToLost(ctx);
        MoveUnreachableFoldersToLost(ctx);
    }
};

// Checks in one direction: each listed path must be in the tree, but further items in the tree do
// not fail the test.
TEST_F(JpegSearchImage, ScanFindsEveryListedItemUnderItsFolder) {
    std::map<std::string, const ItemNode*> found = test::ItemsByPath(ctx.rootItem);
    for (const auto& [path, expected] : ReadListing(listing)) {
        ASSERT_EQ(found.count(path), 1u) << path;
        const ItemNode* item = found.at(path);
        // A colon in a listed path marks an alternate data stream, written as file:stream.
        EXPECT_EQ(item->isStream(), path.find(':') != std::string::npos) << path;
        EXPECT_EQ(item->isFolder(), expected.folder) << path;
        EXPECT_EQ(item->isPresent(), !expected.deleted) << path;
        if (!expected.folder) {
            EXPECT_EQ(item->size, expected.size) << path;
        }
    }
    EXPECT_EQ(found.count("$Extend"), 1u);
    EXPECT_EQ(found.count("$MFT"), 0u);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_FALSE(ui.progressCalls.empty());
    // Progress must start at 0, and the total in the last call must be the number of $MFT records.
    EXPECT_EQ(ui.progressCalls.front().first, 0u);
    EXPECT_EQ(ui.progressCalls.back().second, ctx.mftRecordCount);
}

// Only folders are skipped, so deleted files and alternate streams must also come back whole.
TEST_F(JpegSearchImage, ExtractionGivesTheListedContent) {
    std::map<std::string, const ItemNode*> found = test::ItemsByPath(ctx.rootItem);
    for (const auto& [path, expected] : ReadListing(listing)) {
        if (expected.folder) continue;
        ASSERT_EQ(found.count(path), 1u) << path;
        BufferOutputSink sink;
        // The context is shared by the whole loop, so the byte count is reset before each file.
        ctx.currentFileBytes = 0;
        EXPECT_EQ(ExtractNtfsFile(ctx, *found.at(path), sink), ExtractResult::Written) << path;
        EXPECT_EQ(sink.bytes.size(), expected.size) << path;
        EXPECT_EQ(test::BufferMd5(sink.bytes), expected.md5) << path;
    }
}

}  // namespace
}  // namespace rekovo
