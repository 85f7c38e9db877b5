// A source image cut shorter between the scan and the save: the files whose
// bytes lay past its new end are listed as incomplete, with the bytes that
// could not be read, never announced as saved whole.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "output/save_job.h"
#include "output/save_report.h"
#include "support/listings.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

void TickAll(ItemNode* root) {
    std::vector<ItemNode*> pending{root};
    while (!pending.empty()) {
        ItemNode* node = pending.back();
        pending.pop_back();
        node->ticked = 1;
        for (ItemNode* c = node->firstChild; c; c = c->nextSibling) pending.push_back(c);
    }
}

TEST(ShrinkingSource, ImageTruncatedBeforeTheSaveGivesUnreadableBytes) {
    const std::string work = test::MakeTempDir();
    const std::string image = work + "/source.img";
    const std::string out = work + "/out";
    fs::copy_file(test::Decompressed(test::FixturePath("fat32.img.xz")), image);
    RecordingFrontend ui;
    RecoveryContext ctx;
    ctx.frontend = &ui;
    ASSERT_EQ(OpenVolume(ctx, image).status, OpenStatus::Opened);
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    // Keep the tables and folders, lose the rest of the data area.
    const uint64_t kept = (ctx.volume.rootLba + 64) * ctx.volume.bytesPerSector;
    ASSERT_EQ(truncate(image.c_str(), static_cast<off_t>(kept)), 0);

    TickAll(ctx.rootItem);
    fs::create_directory(out);
    SetDestination(ctx, out);
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Incomplete);
    ASSERT_EQ(ui.saveReports.size(), 1u);
    const SaveReport& report = ui.saveReports.back();
    EXPECT_FALSE(report.complete());
    // Files read past the new end say how much could not be read (those
    // read on from their first cluster stop at the end, short). Every file
    // not listed is whole.
    std::set<std::string> incomplete;
    bool someUnreadable = false;
    for (const SaveReport::Incomplete& cut : report.incomplete) {
        incomplete.insert(cut.path);
        someUnreadable |= cut.unreadableBytes > 0;
    }
    EXPECT_TRUE(someUnreadable);
    size_t whole = 0;
    for (const test::RecordLine& line : test::ReadFixtureRecord("fat32")) {
        if (line.kind != "f" || line.md5 == "-" || incomplete.count(line.path)) continue;
        EXPECT_EQ(test::FileMd5(out + "/" + line.path), line.md5) << line.path;
        ++whole;
    }
    EXPECT_GT(whole, 0u);
    EXPECT_GT(incomplete.size(), 0u);
    for (const RecordingFrontend::Message& m : ui.messages)
        EXPECT_EQ(m.text.find("completed successfully"), std::string::npos) << m.text;
    FreeItemTree(ctx);
    fs::remove_all(work);
}

}  // namespace
}  // namespace rekovo
