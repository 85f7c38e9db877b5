// The NTFS engine on the images of make-ntfs-mends-fixtures.sh: compressed
// files written by ntfs-3g, an initialised size below the size, a $MFT whose
// records cross its runs, clusters of 128 KiB and 2 MiB, and a volume made on
// a 4 KiB-sector device. Every file comes back with exactly its size and
// recorded content.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/boot_sector.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/ntfs_extract.h"
#include "engine/extract/output_sink.h"
#include "engine/item_tree.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_scan.h"
#include "engine/ntfs/mft_stream.h"
#include "engine/sector_reader.h"
#include "engine/unreachable_folders.h"
#include "search/found_drive.h"
#include "support/listings.h"
#include "support/ntfs_builders.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

struct ImageCase {
    const char* name;
    const char* record;  // file name of the record beside the image
    uint16_t bytesPerSector;
    uint16_t sectorsPerCluster;
    uint16_t mftRecordBytes;
};

class MendsImage : public testing::TestWithParam<ImageCase> {
protected:
    RecordingFrontend ui;
    RecoveryContext ctx;

    void Open() {
        const ImageCase& c = GetParam();
        ctx.frontend = &ui;
        ctx.partitionName = test::Decompressed(test::FixturePath(std::string(c.name) + ".img.xz"));
        ctx.volume.bytesPerSector = c.bytesPerSector;
        ASSERT_TRUE(OpenDevice(ctx));
    }

    void Scan() {
        ctx.keepRunning = 1;
        CreateFixedNodes(ctx, 5);
        ScanMft(ctx);
        MoveOrphansToLost(ctx);
        MoveUnreachableFoldersToLost(ctx);
    }

    // kind state size md5 path, after a header line.
    std::vector<test::RecordLine> Record() {
        std::ifstream in(test::FixturePath(std::string(GetParam().name) + "." + GetParam().record));
        std::vector<test::RecordLine> lines;
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            test::RecordLine r;
            std::string size;
            std::getline(fields, r.kind, '\t');
            std::getline(fields, r.state, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, r.md5, '\t');
            std::getline(fields, r.path);
            r.size = std::stoull(size);
            lines.push_back(r);
        }
        return lines;
    }
};

TEST_P(MendsImage, GeometryFromTheBootSector) {
    const ImageCase& c = GetParam();
    Open();
    ASSERT_EQ(LoadVolume(ctx), VolumeLoad::Loaded);
    EXPECT_EQ(ctx.volume.kind, VolumeKind::Ntfs);
    EXPECT_EQ(ctx.volume.sectorsPerCluster, c.sectorsPerCluster);
    EXPECT_EQ(ctx.volume.bytesPerCluster, uint32_t{c.sectorsPerCluster} * c.bytesPerSector);
    EXPECT_EQ(ctx.volume.mftRecordBytes, c.mftRecordBytes);
    EXPECT_TRUE(ui.messages.empty());
}

// A lost drive found by the search takes the same geometry: no "severely
// corrupted" box.
TEST_P(MendsImage, FoundDriveIsPrepared) {
    Open();
    std::vector<uint8_t> sector(GetParam().bytesPerSector, 0);
    ReadSectors(ctx, sector.data(), sector.size(), 0);
    VolumeInfo found;
    found.bytesPerSector = GetParam().bytesPerSector;
    ASSERT_EQ(RecogniseBootSector(sector, found), VolumeKind::Ntfs);
    ctx.foundDrives = {found};
    EXPECT_TRUE(PrepareFoundDrive(ctx, 0));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_P(MendsImage, ScanAndExtractionMatchTheRecord) {
    Open();
    ASSERT_EQ(LoadVolume(ctx), VolumeLoad::Loaded);
    Scan();
    std::vector<test::RecordLine> record = Record();
    ASSERT_FALSE(record.empty());
    std::map<std::string, const ItemNode*> found = test::ItemsByPath(ctx.rootItem);
    for (const test::RecordLine& r : record) {
        SCOPED_TRACE(r.path);
        // ItemsByPath spells names outside ASCII as '?'; these images have none.
        ASSERT_EQ(found.count(r.path), 1u);
        const ItemNode* item = found.at(r.path);
        EXPECT_EQ(item->isFolder(), r.kind == "d");
        EXPECT_EQ(item->isPresent(), r.state == "existing");
        if (r.kind == "d") continue;
        EXPECT_EQ(item->size, r.size);
        if (r.md5 == "-") continue;
        BufferOutputSink sink;
        ctx.currentFileBytes = 0;
        EXPECT_EQ(ExtractNtfsFile(ctx, *item, sink), ExtractResult::Written);
        // Exactly the size: compressed data included.
        EXPECT_EQ(sink.bytes.size(), r.size);
        EXPECT_EQ(test::BufferMd5(sink.bytes), r.md5);
    }
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Images, MendsImage,
                         testing::Values(ImageCase{"ntfs-mends-512", "expected.tsv", 512, 1, 1024},
                                         ImageCase{"ntfs-128k", "expected.tsv", 512, 256, 1024},
                                         ImageCase{"ntfs-2m", "expected.tsv", 512, 4096, 1024},
                                         ImageCase{"ntfs-4kn", "expected4096.tsv", 4096, 1, 4096}),
                         [](const testing::TestParamInfo<ImageCase>& c) {
                             std::string id;
                             for (const char* p = c.param.name; *p; ++p)
                                 id += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return id;
                         });

// The image really has what the record tests: records across $MFT runs,
// and bytes other than zero past the initialised size of Tail.bin.
class Mends512 : public testing::Test {
protected:
    RecordingFrontend ui;
    RecoveryContext ctx;

    void SetUp() override {
        ctx.frontend = &ui;
        ctx.partitionName = test::Decompressed(test::FixturePath("ntfs-mends-512.img.xz"));
        ctx.volume.bytesPerSector = 512;
        ASSERT_TRUE(OpenDevice(ctx));
        ASSERT_EQ(LoadVolume(ctx), VolumeLoad::Loaded);
    }
};

TEST_F(Mends512, RecordsCrossTheRunsOfTheMft) {
    ASSERT_GT(ctx.mftRunList.size(), 2u);
    size_t crossing = 0;
    uint64_t sectors = 0;
    for (const DataRun& run : ctx.mftRunList) {
        sectors += run.length * ctx.volume.sectorsPerCluster;
        if (sectors % ctx.volume.sectorsPerMftRecord != 0) ++crossing;
    }
    EXPECT_GE(crossing, 12u);
    EXPECT_EQ(MftStreamSectors(ctx), sectors);
}

TEST_F(Mends512, TailPastTheInitialisedSizeIsZeros) {
    ctx.keepRunning = 1;
    CreateFixedNodes(ctx, 5);
    ScanMft(ctx);
    std::map<std::string, const ItemNode*> found = test::ItemsByPath(ctx.rootItem);
    ASSERT_EQ(found.count("Initialised/Tail.bin"), 1u);
    const ItemNode* tail = found.at("Initialised/Tail.bin");
    // One allocated run of 6 clusters, written up to byte 3000; the script
    // filled the rest of the last cluster with 0xEE.
    std::vector<uint8_t> record;
    ASSERT_TRUE(ReadFileRecord(ctx, tail->recordLba, record));
    RunList runs;
    AttributeWalk walk(record.data(), record.size());
    while (auto a = walk.next())
        if (a->isUnnamedData()) {
            EXPECT_EQ(a->initializedSize, 3000u);
            DecodeRunList(AttributeBytes(record, *a), a->runListOffset, runs);
        }
    ASSERT_FALSE(runs.empty());
    ASSERT_EQ(runs[0].length, 6u);
    std::vector<uint8_t> last(512, 0);
    ReadSectors(ctx, last.data(), last.size(), runs[0].lcn + 5);
    EXPECT_EQ(std::vector<uint8_t>(last.begin() + 440, last.end()), std::vector<uint8_t>(72, 0xEE));

    BufferOutputSink sink;
    ctx.currentFileBytes = 0;
    ASSERT_EQ(ExtractNtfsFile(ctx, *tail, sink), ExtractResult::Written);
    ASSERT_EQ(sink.bytes.size(), 30000u);
    EXPECT_EQ(std::vector<uint8_t>(sink.bytes.begin() + 3000, sink.bytes.end()),
              std::vector<uint8_t>(27000, 0));
}

}  // namespace
}  // namespace rekovo
