/*
 * Checks that picking one entry of the found-drive list by its index fills the context's volume
 * and display texts, or refuses with a message. FoundContext lists a FAT16 drive at index 0 and an
 * NTFS drive at index 1 over a device of zeros. Each test passes one index to PrepareFoundDrive,
 * then reads the outcome back from the context or the recording frontend.
 */
#include "search/found_drive.h"

#include <gtest/gtest.h>

#include "disk/fault_device.h"
#include "engine/context/recovery_context.h"
#include "support/recording_frontend.h"

namespace rekovo {
namespace {

VolumeInfo Found(VolumeKind kind, uint64_t start) {
    VolumeInfo v;
    v.kind = kind;
    v.partitionStartLba = start;
    // 16384 sectors of 512 bytes are 8388608 bytes, which the size text shows as 8.00 MB.
    v.totalSectors = 16384;
    v.bytesPerSector = 512;
    v.sectorsPerCluster = 8;
    v.bytesPerCluster = 4096;
    v.mftLcn = 4;
    v.mftRecordBytes = 1024;
    v.sectorsPerMftRecord = 2;
    v.foundFlags = 4;
    return v;
}

struct FoundContext {
    RecoveryContext ctx;
    RecordingFrontend ui;
    FoundContext() {
        ctx.frontend = &ui;
        ctx.deviceHandle = std::make_unique<MemoryDevice>(std::vector<uint8_t>(64 * 512, 0));
        ctx.foundDrives = {Found(VolumeKind::Fat16, 63), Found(VolumeKind::Ntfs, 2048)};
    }
};

TEST(PrepareFoundDrive, CopiesTheFoundVolume) {
    FoundContext f;
    ASSERT_TRUE(PrepareFoundDrive(f.ctx, 0));
    EXPECT_EQ(f.ctx.volume.partitionStartLba, 63u);
    EXPECT_EQ(f.ctx.volume.kind, VolumeKind::Fat16);
    EXPECT_EQ(f.ctx.volume.foundFlags, 4u);
    EXPECT_EQ(f.ctx.fileSystemText, "FAT16");
    EXPECT_EQ(f.ctx.sizeText, "8.00 MB");
    EXPECT_TRUE(f.ui.messages.empty());
}

// The disk holds only zeros where the $MFT should be.
TEST(PrepareFoundDrive, RefusesNtfsWithoutMftRuns) {
    FoundContext f;
    EXPECT_FALSE(PrepareFoundDrive(f.ctx, 1));
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(
        f.ui.messages[0].text,
        "Logical drive is severely corrupted, unable\nto process drive. Please contact support.");
    EXPECT_EQ(f.ui.messages[0].caption, "Error");
    EXPECT_EQ(f.ui.messages[0].icon, Icon::Error);
}

TEST(PrepareFoundDrive, NoSuchDrive) {
    FoundContext f;
    // The list holds indexes 0 and 1, so 2 is the first index past its end.
    EXPECT_FALSE(PrepareFoundDrive(f.ctx, 2));
    EXPECT_EQ(f.ctx.volume.kind, VolumeKind::None);
}

}  // namespace
}  // namespace rekovo
