// A FAT32 volume of 512-byte clusters with folders nested 10,000 deep and one
// folder of 100,000 files: scanned both ways, saved plain and as ZIP, and
// freed, all without deep recursion. Every step is linear in the items.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "browse/selection.h"
#include "engine/item_tree.h"
#include "engine/item_walk.h"
#include "engine/scan_driver.h"
#include "output/save_engine.h"
#include "support/fat_builder.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

constexpr uint32_t kDepth = 10000;
constexpr uint32_t kWideFiles = 100000;
constexpr uint32_t kFirstDeep = 10;                    // clusters of the deep folders
constexpr uint32_t kWideFolder = kFirstDeep + kDepth;  // first cluster of the wide one
constexpr uint32_t kEntriesPerCluster = 512 / 32;
constexpr uint32_t kWideClusters = (kWideFiles + 2 + kEntriesPerCluster - 1) / kEntriesPerCluster;
constexpr uint32_t kFileCluster = 3;  // every file's content

test::FatVolumeBuilder DeepAndWideVolume() {
    test::FatVolumeBuilder v(VolumeKind::Fat32, kWideFolder + kWideClusters + 8);
    v.chain({2});
    v.chain({kFileCluster});
    v.fill(kFileCluster, 1, 1);
    test::WriteEntry(v.cluster(2), {"DEEP       ", 0x10, kFirstDeep, 0});
    test::WriteEntry(v.cluster(2) + 32, {"WIDE       ", 0x10, kWideFolder, 0});
    for (uint32_t i = 0; i < kDepth; ++i) {
        uint32_t self = kFirstDeep + i;
        v.chain({self});
        v.folderStart(self, i == 0 ? 0 : self - 1);
        if (i + 1 < kDepth)
            test::WriteEntry(v.cluster(self) + 64, {"D          ", 0x10, self + 1, 0});
    }
    std::vector<uint32_t> wide;
    for (uint32_t c = 0; c < kWideClusters; ++c) wide.push_back(kWideFolder + c);
    v.chain(wide);
    v.folderStart(kWideFolder, 0);
    for (uint32_t n = 0; n < kWideFiles; ++n) {
        char name[12];
        std::snprintf(name, sizeof name, "F%07uTXT", n);
        // Entries of one folder are consecutive clusters here, so one pointer walks them.
        test::WriteEntry(v.cluster(kWideFolder) + 32 * (n + 2), {name, 0x20, kFileCluster, 10});
    }
    return v;
}

struct Shape {
    size_t depth = 0;
    size_t files = 0;
};

Shape ShapeOf(const ItemNode* root) {
    Shape shape;
    ForEachItem(root, [&](const ItemNode* node, size_t depth) {
        shape.depth = std::max(shape.depth, depth);
        if (!node->isFolder()) ++shape.files;
        return true;
    });
    return shape;
}

void RemoveTree(const std::string& path) {
    std::string out;
    // rm walks any depth; the library's remove_all holds a descriptor per level.
    EXPECT_EQ(test::RunCommand("rm -rf " + test::ShellQuote(path), &out), 0);
}

TEST(DeepAndWideTree, ScanSaveAndFree) {
    test::FatVolumeBuilder volume = DeepAndWideVolume();
    for (DriveSource source : {DriveSource::Mounted, DriveSource::Found}) {
        test::VolumeContext run(volume);
        RecoveryContext& ctx = run.ctx;
        RecordingFrontend& ui = run.ui;
        ASSERT_EQ(RunScan(ctx, source), OperationOutcome::Completed);
        Shape shape = ShapeOf(ctx.rootItem);
        // Root's children are depth 0: DEEP, then 9,999 levels of D below it.
        EXPECT_EQ(shape.depth, kDepth - 1);
        EXPECT_EQ(shape.files, kWideFiles);
        if (source == DriveSource::Mounted) {
            SelectItems(ctx, {}, false);
            CountTicked(ctx, false);
            for (bool zip : {false, true}) {
                std::string out = test::MakeTempDir();
                ctx.compressOutput = zip;
                SetDestination(ctx, out);
                EXPECT_EQ(SaveTickedItems(ctx, SAVE_TO_FOLDER), SaveResult::Completed);
                EXPECT_TRUE(ui.messages.empty());
                if (zip) {
                    // Far more entries than the plain end record counts. The
                    // deep names are past unzip's own path limit, so Python's
                    // zipfile counts them.
                    std::string count;
                    EXPECT_EQ(
                        test::RunCommand("python3 -c 'import sys, zipfile\n"
                                         "print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' " +
                                             test::ShellQuote(out + "/VTR.zip"),
                                         &count),
                        0);
                    const SaveReport& report = ui.saveReports.back();
                    EXPECT_EQ(report.filesSaved, kWideFiles);
                    EXPECT_EQ(count,
                              std::to_string(report.filesSaved + report.foldersSaved) + "\n");
                }
                RemoveTree(out);
            }
        }
        FreeItemTree(ctx);
        EXPECT_EQ(ctx.itemTree.liveNodes(), 0u);
    }
}

}  // namespace
}  // namespace rekovo
