// A scan says when its list is partial: the volume runs past the end of the
// image that holds it, or the user stopped the scan.

#include "engine/listing_facts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "support/case_name.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// The amount is scaled by 1024 and shown with one decimal: 1536 / 1024 gives 1.5 KB, while 512
// stays in plain bytes. The flag chooses between "image" and "device". Zero bytes give an empty
// text, which means there is nothing to report.
TEST(CutShortText, SaysHowFarAndWhere) {
    struct Case {
        VolumeCutShort cut;
        const char* text;
    };
    for (const Case& c :
         {Case{{12u << 20, true},
               "The volume runs 12.0 MB past the end of the image: items there cannot be read."},
          Case{{1536, false},
               "The volume runs 1.5 KB past the end of the device: items there cannot be read."},
          Case{{512, true},
               "The volume runs 512 bytes past the end of the image: items there cannot be read."},
          Case{{3ull << 30, true},
               "The volume runs 3.0 GB past the end of the image: items there cannot be read."},
          Case{{0, true}, ""}})
        EXPECT_EQ(CutShortText(c.cut), c.text);
}

// Stops the scan at its first progress step, as Stop would.
class StopAtFirstProgress : public RecordingFrontend {
public:
    explicit StopAtFirstProgress(RecoveryContext& ctx) : ctx_(ctx) {}
    void progress(uint32_t done, uint32_t total) override {
        // The base class records the step first, so a stopped scan still leaves its progress on
        // record. Any later step repeats the stop request.
        RecordingFrontend::progress(done, total);
        StopOperation(ctx_);
    }

private:
    RecoveryContext& ctx_;
};

// One scan and the notes it must leave. The notes are compared as a whole list, so their order
// counts, and an empty list stands for a complete scan.
struct ScanCase {
    std::string name;
    const char* fixture;
    uint64_t keptBytes;  // the image cut to this size; 0 keeps it whole
    bool stop;
    std::vector<std::string> notes;
};

class ScanNotesTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanNotesTest, TellWhatTheListLacks) {
    const ScanCase& c = GetParam();
    const std::string work = test::MakeTempDir();
    const std::string image = work + "/volume.img";
    // The scan works on a copy in a temporary folder, because cutting the file would otherwise
    // alter the decompressed fixture itself.
    fs::copy_file(test::Decompressed(test::FixturePath(c.fixture)), image);
    if (c.keptBytes != 0) fs::resize_file(image, c.keptBytes);
    RecoveryContext ctx;
    StopAtFirstProgress stopping(ctx);
    RecordingFrontend quiet;
    // The two frontends have different types, so one side is cast to the common base for the
    // conditional to compile. Both are locals of the test and outlive the scan that calls them.
    ctx.frontend = c.stop ? static_cast<Frontend*>(&stopping) : &quiet;
    ASSERT_EQ(OpenVolume(ctx, image).status, OpenStatus::Opened);
    const OperationOutcome outcome = RunScan(ctx, DriveSource::Mounted);
    EXPECT_EQ(outcome, c.stop ? OperationOutcome::Stopped : OperationOutcome::Completed);
    // The facts are read before FreeItemTree, which empties them together with the items.
    EXPECT_EQ(ctx.scanFacts.stoppedByUser, c.stop);
    EXPECT_EQ(ScanNotes(ctx.scanFacts), c.notes);
    FreeItemTree(ctx);
    EXPECT_TRUE(ScanNotes(ctx.scanFacts).empty()) << "the facts go with the tree";
    fs::remove_all(work);
}

const char* const kCut12 =
    "The volume runs 12.0 MB past the end of the image: items there cannot be read.";

// Both cut volumes lose the same amount and share one text: 16 MB cut to 4 MB lacks 12 MB, and so
// does the NTFS volume, which is 24 MB long, cut to 12 MB. When a scan is both stopped and cut
// short, the note on the stop comes first.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ScanNotesTest,
    testing::Values(
        ScanCase{"WholeFat16", "fat16-16m.img.xz", 0, false, {}},
        // The backup boot sector after the counted sectors is not part of it.
        ScanCase{"WholeNtfs", "ntfs-512.img.xz", 0, false, {}},
        ScanCase{"CutFat16", "fat16-16m.img.xz", 4u << 20, false, {kCut12}},
        ScanCase{"CutNtfs", "ntfs-512.img.xz", 12u << 20, false, {kCut12}},
        ScanCase{"StoppedAndCut", "fat16-16m.img.xz", 4u << 20, true, {kScanStoppedText, kCut12}}),
    test::CaseName());

TEST(CutShortOfImage, ReadsTheImageOnItsOwn) {
    const std::string work = test::MakeTempDir();
    const std::string image = work + "/volume.img";
    fs::copy_file(test::Decompressed(test::FixturePath("fat16-16m.img.xz")), image);
    EXPECT_EQ(CutShortOfImage(image).bytes, 0u);
    // The volume still describes 16 MB, so with 4 MB left in the file the answer must be 16 - 4 =
    // 12 MB. No context or opened volume is needed for it, just the path.
    fs::resize_file(image, 4u << 20);
    const VolumeCutShort cut = CutShortOfImage(image);
    EXPECT_EQ(cut.bytes, 12u << 20);
    EXPECT_TRUE(cut.onImage);
    // A folder and a missing file both give zero, the same answer as a whole image, so zero alone
    // does not prove that an image was read.
    EXPECT_EQ(CutShortOfImage(work).bytes, 0u);
    EXPECT_EQ(CutShortOfImage(work + "/missing.img").bytes, 0u);
    fs::remove_all(work);
}

}  // namespace
}  // namespace rekovo
