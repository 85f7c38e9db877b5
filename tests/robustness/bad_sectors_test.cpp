// Bad sectors under the real operations: a FAT and an NTFS scan, an
// extraction and a lost-partition search over ranges of media errors (read
// as zeros), busy errors (a pause, then on) and one fatal error (one "Error"
// box, and the operation ends with what it had).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "disk/fault_device.h"
#include "engine/extract/extract_file.h"
#include "engine/fat/fat_geometry.h"
#include "engine/item_walk.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/scan_driver.h"
#include "engine/sector_reader.h"
#include "search/lost_partition_search.h"
#include "support/exercise.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

// Runs a scan, an extraction or a lost-drive search on a fixture image whose device fails a chosen
// range of sectors with one errno, then checks what the user would have seen. The struct ties a
// context to a recording frontend and a pause hook, so messages and waits can be examined
// afterwards. Scans and extractions mount the volume first and arm the fault second, because
// mounting must read good sectors; a search gets its geometry by hand instead. The parameter's
// operation picks the branch, and its error picks the closing checks.
struct FaultyImage {
    RecordingFrontend ui;
    RecoveryContext ctx;
    // Not owned: ctx.deviceHandle holds the device, so this is valid as long as that handle is not
    // replaced.
    FaultInjectingDevice* device = nullptr;
    std::vector<unsigned> pauses;

    explicit FaultyImage(const char* image) {
        ctx.frontend = &ui;
        ctx.keepRunning = 1;
        // Records the wait instead of sleeping. The lambda captures this, so a FaultyImage must
        // stay where it was built.
        ctx.pause = [this](unsigned ms) { pauses.push_back(ms); };
        int error = 0;
        auto file = FileBlockDevice::open(
            test::Decompressed(test::FixturePath(std::string(image) + ".img.xz")), &error);
        auto faulty = std::make_unique<FaultInjectingDevice>(std::move(file), 512);
        // Taken before the move below, which leaves the unique_ptr null.
        device = faulty.get();
        ctx.deviceHandle = std::move(faulty);
    }
    size_t items() {
        size_t count = 0;
        ForEachItem(ctx.rootItem, [&](const ItemNode*, size_t) { return ++count, true; });
        return count;
    }
};

// Where each operation meets its bad sectors: the first sector of the range
// and how many.
struct Target {
    uint64_t first;
    uint64_t count;
};

// The root folder of a FAT volume, the first records of an NTFS $MFT.
Target FolderArea(FaultyImage& run) {
    const VolumeInfo& v = run.ctx.volume;
    // Starting at record 16 spares the records of the NTFS system files, among them the one
    // describing $MFT itself.
    if (v.kind == VolumeKind::Ntfs) return {*RecordSectorOf(run.ctx, 16), 64};
    // FAT16 has a fixed root area; otherwise the first data cluster, number 2, is used. Four
    // 512-byte sectors hold 64 entries of 32 bytes.
    return {v.kind == VolumeKind::Fat16 ? v.rootLba : FatClusterLba(v, 2), 4};
}

struct Case {
    const char* name;
    const char* image;
    enum Operation { Scan, Extract, Search } operation;
    int error;
};

class BadSectors : public testing::TestWithParam<Case> {};

TEST_P(BadSectors, AreToleratedOrEndTheOperationWithOneBox) {
    const Case& c = GetParam();
    FaultyImage run(c.image);
    bool completed = true;
    if (c.operation == Case::Search) {
        // A search covers the whole disk and mounts nothing, so the sector size and count it works
        // from are set here.
        run.ctx.volume.bytesPerSector = 512;
        run.ctx.volume.totalSectors = run.ctx.deviceHandle->sizeBytes() / 512;
        // Past the first three drives' boot sectors and tables.
        run.device->failRange(100000, c.error == EACCES ? 1 : 300, c.error);
        SearchLostDrives(run.ctx, kMediaFixed);
        // The fatal sector lies past three drives, so those must already be in the list; a
        // tolerated range must let the search go on to later ones.
        EXPECT_GE(run.ctx.foundDrives.size(), c.error == EACCES ? 3u : 5u);
    } else {
        ASSERT_TRUE(test::LoadMounted(run.ctx));
        if (c.operation == Case::Scan) {
            Target t = FolderArea(run);
            run.device->failRange(t.first, c.error == EACCES ? 1 : t.count, c.error);
            // A fatal error ends the scan with what it found; tolerated ones do not.
            EXPECT_EQ(RunScan(run.ctx, DriveSource::Mounted), c.error == EACCES
                                                                  ? OperationOutcome::EndedByError
                                                                  : OperationOutcome::Completed);
            EXPECT_GE(run.items(), 1u);  // at least "Lost"
        } else {
            // This scan runs before the fault is armed, so the tree is complete and the errors hit
            // the extraction alone.
            RunScan(run.ctx, DriveSource::Mounted);
            const ItemNode* largest = nullptr;
            ForEachItem(run.ctx.rootItem, [&](const ItemNode* node, size_t) {
                if (!node->isFolder() && (!largest || node->size > largest->size)) largest = node;
                return true;
            });
            ASSERT_NE(largest, nullptr);
            // The next line uses the item's key as its first cluster, which holds for the FAT
            // volumes but not for NTFS.
            ASSERT_NE(run.ctx.volume.kind, VolumeKind::Ntfs);
            uint64_t first = FatClusterLba(run.ctx.volume, largest->key);
            // One sector in, so the extraction has begun well when it meets the fault. Tolerated
            // errors cover sectors first + 1 to first + 8.
            run.device->failRange(first + 1, c.error == EACCES ? 1 : 8, c.error);
            test::CappedSink sink(largest->size);
            try {
                ExtractFile(run.ctx, *largest, sink);
            } catch (const AbortException&) {
                completed = false;
            }
            if (c.error != EACCES) {
                // Bad sectors may cost content but not length: the output still has the full size.
                EXPECT_EQ(sink.written(), largest->size);
            }
        }
    }
    if (c.error == EACCES) {
        // An ASSERT, because the lines below index the first message.
        ASSERT_EQ(run.ui.messages.size(), 1u);
        EXPECT_EQ(run.ui.messages[0].caption, "Error");
        EXPECT_EQ(run.ui.messages[0].text, std::strerror(EACCES));
        EXPECT_TRUE(run.pauses.empty());
        // Extraction alone reports the abort by an exception; the scan's outcome was checked in
        // its own branch.
        if (c.operation == Case::Extract) {
            EXPECT_FALSE(completed);
        }
        return;
    }
    EXPECT_TRUE(run.ui.messages.empty());
    EXPECT_TRUE(completed);
    if (c.error == EBUSY) {
        // Busy sectors must cause at least one wait, each of half a second; media errors must
        // cause none.
        EXPECT_FALSE(run.pauses.empty());
        for (unsigned ms : run.pauses) EXPECT_EQ(ms, 500u);
    } else {
        EXPECT_TRUE(run.pauses.empty());
    }
}

// Three errors for each of FAT scan, NTFS scan, extraction and search. The FAT scans use both
// FAT16 and FAT32, so both root locations in FolderArea are reached.
INSTANTIATE_TEST_SUITE_P(Operations, BadSectors,
                         testing::Values(Case{"FatScanMediaErrors", "fat16-16m", Case::Scan, EIO},
                                         Case{"FatScanBusy", "fat32", Case::Scan, EBUSY},
                                         Case{"FatScanFatal", "fat32", Case::Scan, EACCES},
                                         Case{"NtfsScanMediaErrors", "ntfs-512", Case::Scan, EIO},
                                         Case{"NtfsScanBusy", "ntfs-4k", Case::Scan, EBUSY},
                                         Case{"NtfsScanFatal", "ntfs-512", Case::Scan, EACCES},
                                         Case{"ExtractMediaErrors", "sample", Case::Extract, EIO},
                                         Case{"ExtractBusy", "sample", Case::Extract, EBUSY},
                                         Case{"ExtractFatal", "sample", Case::Extract, EACCES},
                                         Case{"SearchMediaErrors", "disk-lost", Case::Search, EIO},
                                         Case{"SearchBusy", "disk-lost", Case::Search, EBUSY},
                                         Case{"SearchFatal", "disk-lost", Case::Search, EACCES}),
                         [](const testing::TestParamInfo<Case>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // the cases carry their own names instead of the image names with
                             // dashes.
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace rekovo
