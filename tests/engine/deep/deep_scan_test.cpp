#include "engine/deep/deep_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <map>
#include <thread>

#include "engine/context/operation.h"
#include "engine/deep/carved_items.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_path.h"
#include "engine/item_walk.h"
#include "engine/scan_driver.h"
#include "engine/utf8.h"
#include "support/case_name.h"
#include "support/fat_builder.h"
#include "support/listings.h"
#include "support/pausing_frontend.h"
#include "support/recording_frontend.h"

namespace rekovo {
namespace {

using test::DirEntry;

// A FAT32 card formatted again: the FATs hold only the new root (cluster 2),
// which lists one new folder NEW (20). The old folders survive in the data
// area: DOCS (10, its parent the old root) holds REPORT.TXT (clusters 30-32)
// and SUB (11), which holds DEEP.TXT (40); PICS (12) names as parent cluster
// 50, which no longer starts a folder.
test::FatVolumeBuilder FormattedCard() {
    test::FatVolumeBuilder v(VolumeKind::Fat32, 100);
    v.chain({2});
    v.chain({20});
    test::WriteEntry(v.cluster(2), {"NEW        ", 0x10, 20, 0});
    v.folderStart(20, 0);
    v.folderStart(10, 0);
    test::WriteNamedEntry(v.cluster(10) + 64, u"Report.txt", {"REPORT  TXT", 0x20, 30, 1400});
    test::WriteEntry(v.cluster(10) + 128, {"SUB        ", 0x10, 11, 0});
    v.folderStart(11, 10);
    test::WriteEntry(v.cluster(11) + 64, {"DEEP    TXT", 0x20, 40, 5});
    v.folderStart(12, 50);
    test::WriteEntry(v.cluster(12) + 64, {"CAT     JPG", 0x20, 60, 700});
    v.fill(30, 3, 11);
    v.fill(40, 1, 22);
    v.fill(60, 2, 33);
    return v;
}

const std::map<std::string, int> kDeepListing = {
    {"NEW", ITEM_PRESENT | ITEM_FOLDER}, {"Lost", ITEM_FOLDER},
    {"Lost/#10", ITEM_FOLDER},           {"Lost/#10/Report.txt", 0},
    {"Lost/#10/SUB", ITEM_FOLDER},       {"Lost/#10/SUB/DEEP.TXT", 0},
    {"Lost/#50", ITEM_FOLDER},           {"Lost/#50/#12", ITEM_FOLDER},
    {"Lost/#50/#12/CAT.JPG", 0},
};

TEST(DeepScan, FindsFormattedFoldersUnderLostWithTheirNames) {
    test::FatVolumeBuilder volume = FormattedCard();
    test::VolumeContext run(volume);
    RecoveryContext& ctx = run.ctx;
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    // The normal scan sees only the new folder: the deep scan runs when asked.
    EXPECT_EQ(test::ItemFlagsByPath(ctx.rootItem),
              (std::map<std::string, int>{{"NEW", 3}, {"Lost", 2}}));
    EXPECT_EQ(RunDeepScan(ctx), OperationOutcome::Completed);
    EXPECT_EQ(test::ItemFlagsByPath(ctx.rootItem), kDeepListing);
    EXPECT_TRUE(ctx.itemIndex.empty());
    EXPECT_TRUE(run.ui.messages.empty());
    ASSERT_FALSE(run.ui.progressCalls.empty());
    EXPECT_EQ(run.ui.progressCalls.back().first, run.ui.progressCalls.back().second);
}

// The scan window runs both as one operation: one ending, after the deep scan.
TEST(DeepScan, FollowsTheScanInOneOperation) {
    test::FatVolumeBuilder volume = FormattedCard();
    test::VolumeContext run(volume);
    EXPECT_EQ(RunScan(run.ctx, DriveSource::Mounted, ScanDepth::Deep), OperationOutcome::Completed);
    EXPECT_EQ(test::ItemFlagsByPath(run.ctx.rootItem), kDeepListing);
    ASSERT_EQ(run.ui.endings.size(), 1u);
    EXPECT_EQ(run.ui.endings[0].outcome, OperationOutcome::Completed);
}

TEST(DeepScan, LostFilesAreReadFromTheClustersAfterTheirFirst) {
    test::FatVolumeBuilder volume = FormattedCard();
    test::VolumeContext run(volume);
    RecoveryContext& ctx = run.ctx;
    RunScan(ctx, DriveSource::Mounted);
    RunDeepScan(ctx);
    const ItemNode* report = FindItemByPath(ctx.rootItem, "Lost/#10/Report.txt");
    ASSERT_NE(report, nullptr);
    BufferOutputSink out;
    EXPECT_EQ(ExtractFileAsOperation(ctx, *report, out).bytes, 1400u);
    const uint8_t* start = volume.cluster(30);
    EXPECT_EQ(out.bytes, std::vector<uint8_t>(start, start + 1400));
}

// A folder whose first cluster is full goes on in the next one when that
// holds only entries; a cluster of entries elsewhere (the folder grew later,
// its chain is gone) is a folder of its own named by its cluster. A cluster
// of text is neither.
TEST(DeepScan, FolderClustersAfterTheFirstKeepTheirFilesByName) {
    test::FatVolumeBuilder v = FormattedCard();
    v.folderStart(13, 0);
    for (uint32_t i = 0; i < 14; ++i)
        test::WriteEntry(v.cluster(13) + 64 + 32 * i,
                         {"FILE" + std::to_string(10 + i) + "  TXT", 0x20, 80, 3});
    test::WriteEntry(v.cluster(14), {"NEXT    TXT", 0x20, 81, 3});
    test::WriteEntry(v.cluster(70), {"LATE    TXT", 0x20, 82, 3});
    const std::string text =
        "Dear Sir, the LATE.TXT of this letter is no folder entry at all, 1234567890.";
    std::copy(text.begin(), text.end(), v.cluster(71));
    test::VolumeContext run(v);
    ASSERT_EQ(RunScan(run.ctx, DriveSource::Mounted), OperationOutcome::Completed);
    EXPECT_EQ(RunDeepScan(run.ctx), OperationOutcome::Completed);
    const std::map<std::string, int> listing = test::ItemFlagsByPath(run.ctx.rootItem);
    EXPECT_EQ(listing.count("Lost/#13/FILE10.TXT"), 1u);
    EXPECT_EQ(listing.count("Lost/#13/FILE23.TXT"), 1u);
    EXPECT_EQ(listing.count("Lost/#13/NEXT.TXT"), 1u);
    EXPECT_EQ(listing.count("Lost/#14"), 0u);
    EXPECT_EQ(listing.count("Lost/#70/LATE.TXT"), 1u);
    EXPECT_EQ(listing.count("Lost/#71"), 0u);
}

// Stops the operation at the n-th progress report.
class StoppingFrontend : public RecordingFrontend {
public:
    StoppingFrontend(RecoveryContext& ctx, size_t stopAt) : ctx_(ctx), stopAt_(stopAt) {}
    void progress(uint32_t done, uint32_t total) override {
        RecordingFrontend::progress(done, total);
        if (progressCalls.size() == stopAt_) StopOperation(ctx_);
    }

private:
    RecoveryContext& ctx_;
    size_t stopAt_;
};

TEST(DeepScan, StopKeepsWhatWasFoundAndGoesNoFurther) {
    test::FatVolumeBuilder volume = FormattedCard();
    test::VolumeContext run(volume);
    RecoveryContext& ctx = run.ctx;
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    StoppingFrontend ui(ctx, 1);
    ctx.frontend = &ui;
    EXPECT_EQ(RunDeepScan(ctx), OperationOutcome::Stopped);
    // The first read held every folder start: they are kept, unwalked.
    const std::map<std::string, int> listing = test::ItemFlagsByPath(ctx.rootItem);
    EXPECT_EQ(listing.count("Lost/#10/#11"), 1u);
    EXPECT_EQ(listing.count("Lost/#10/Report.txt"), 0u);
    EXPECT_EQ(ui.progressCalls.size(), 1u);
    EXPECT_TRUE(ctx.itemIndex.empty());
}

// A sector that reads with a media error is zeros: the folder there is not
// found, the others are, and nothing is shown. Any other read error ends the
// deep scan with one box, keeping what was found.
struct BadSectorCase {
    const char* name;
    int error;
    OperationOutcome outcome;
    size_t boxes;
};

class DeepScanBadSector : public testing::TestWithParam<BadSectorCase> {};

TEST_P(DeepScanBadSector, IsToleratedOrEndsTheDeepScanWithOneBox) {
    test::FatVolumeBuilder volume = FormattedCard();
    test::VolumeContext run(volume);
    RecoveryContext& ctx = run.ctx;
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    run.device->failSector(FatClusterLba(ctx.volume, 11), GetParam().error);
    EXPECT_EQ(RunDeepScan(ctx), GetParam().outcome);
    EXPECT_EQ(run.ui.messages.size(), GetParam().boxes);
    const std::map<std::string, int> listing = test::ItemFlagsByPath(ctx.rootItem);
    if (GetParam().error == EIO) {
        EXPECT_EQ(listing.count("Lost/#10/Report.txt"), 1u);
        EXPECT_EQ(listing.count("Lost/#50/#12/CAT.JPG"), 1u);
        EXPECT_EQ(listing.count("Lost/#10/SUB/DEEP.TXT"), 0u);
    } else {
        EXPECT_EQ(run.ui.messages[0].caption, "Error");
        EXPECT_EQ(listing.count("Lost/#10/Report.txt"), 0u);
    }
    EXPECT_TRUE(ctx.itemIndex.empty());
}

INSTANTIATE_TEST_SUITE_P(
    DeepScan, DeepScanBadSector,
    testing::Values(BadSectorCase{"MediaError", EIO, OperationOutcome::Completed, 0},
                    BadSectorCase{"AccessDenied", EACCES, OperationOutcome::EndedByError, 1}),
    test::CaseName());

TEST(DeepScan, PausedGoesNoFurtherUntilResumed) {
    test::FatVolumeBuilder volume = FormattedCard();
    test::VolumeContext run(volume);
    RecoveryContext& ctx = run.ctx;
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    PausingFrontend ui(ctx);
    ctx.frontend = &ui;
    OperationOutcome outcome = OperationOutcome::EndedByError;
    std::thread worker([&] { outcome = RunDeepScan(ctx); });
    ui.paused.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ui.reports, 1);
    ResumeOperation(ctx);
    worker.join();
    EXPECT_EQ(outcome, OperationOutcome::Completed);
    EXPECT_EQ(test::ItemFlagsByPath(ctx.rootItem), kDeepListing);
}

struct CarvedNameCase {
    uint64_t sector;
    const char* type;
    bool guessed;
    const char* name;
};

TEST(CarvedItems, AreNamedByTheirFirstSector) {
    const CarvedNameCase cases[] = {
        {1248, "jpg", false, "f0001248.jpg"},
        {0, "pdf", false, "f0000000.pdf"},
        {123456789, "docx", false, "f123456789.docx"},
        {77, "mp4", true, "f0000077-size-guessed.mp4"},
    };
    for (const CarvedNameCase& c : cases)
        EXPECT_EQ(Utf16ToUtf8(CarvedFileName(c.sector, c.type, c.guessed)), c.name) << c.name;
}

// A carved file is one run of sectors from its first one, on any kind of
// volume, and lies under Carved/<type>/ with "Lost" still the root's last.
TEST(CarvedItems, AreReadAsOneRunOfSectorsAndKeepLostLast) {
    test::FatVolumeBuilder volume = FormattedCard();
    test::VolumeContext run(volume);
    RecoveryContext& ctx = run.ctx;
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    const uint64_t lba = FatClusterLba(ctx.volume, 60);
    AddCarvedItem(ctx, "jpg", lba, 1000, false);
    AddCarvedItem(ctx, "jpg", lba + 1, 10, true);
    const std::map<std::string, int> listing = test::ItemFlagsByPath(ctx.rootItem);
    const std::string name = Utf16ToUtf8(CarvedFileName(lba, "jpg", false));
    EXPECT_EQ(listing.at("Carved/jpg/" + name), ITEM_CARVED);
    EXPECT_EQ(listing.count("Carved/jpg/" + Utf16ToUtf8(CarvedFileName(lba + 1, "jpg", true))), 1u);
    EXPECT_EQ(LostFolder(ctx)->name, u"Lost");
    const ItemNode* carved = FindItemByPath(ctx.rootItem, "Carved/jpg/" + name);
    ASSERT_NE(carved, nullptr);
    for (VolumeKind kind :
         {VolumeKind::Fat32, VolumeKind::Ntfs, VolumeKind::Exfat, VolumeKind::None}) {
        ctx.volume.kind = kind;
        BufferOutputSink out;
        EXPECT_EQ(ExtractFileAsOperation(ctx, *carved, out).bytes, 1000u);
        const uint8_t* start = volume.cluster(60);
        EXPECT_EQ(out.bytes, std::vector<uint8_t>(start, start + 1000)) << static_cast<int>(kind);
    }
}

}  // namespace
}  // namespace rekovo
