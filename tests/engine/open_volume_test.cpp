/*
 * Runs OpenVolume on disk images and checks the status it returns and the volume kind, sector size
 * and device it leaves in a RecoveryContext. Fixture images are opened as they are. For damaged
 * volumes a test loads an image with ReadBytes, changes or cuts it in memory, and hands the result
 * to WriteTemp, so the fixture keeps its bytes; such a test ends by removing the folder around its
 * temporary file. One test goes below OpenVolume and calls ChooseBootSector on a MemoryDevice, to
 * see which sector was picked.
 */
#include "engine/open_volume.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "disk/fault_device.h"
#include "engine/context/recovery_context.h"
#include "support/case_name.h"
#include "support/fat_builder.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes raw; formatted input would skip those that look like
    // white space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file name is fixed, so two files are kept apart by their folders. Callers therefore remove
// parent_path() of the result, not just the file.
std::string WriteTemp(const std::vector<uint8_t>& bytes) {
    std::string path = test::MakeTempDir() + "/source.img";
    // The stream is a temporary, flushed and closed at the end of this statement, so the bytes are
    // in the file before the path goes back. Opening it creates the file even when there is
    // nothing to write, which is how the empty source is made.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A fixture image by name; "dftt/NAME" for the images made on other systems.
std::string Fixture(const std::string& name) {
    // With position 0, rfind can match at the very start alone, so this is a prefix test.
    // "dftt/9-fat-label" becomes "dftt/9-fat-label.dd.xz", and "fat32" becomes "fat32.img.xz".
    const bool dftt = name.rfind("dftt/", 0) == 0;
    return test::Decompressed(test::FixturePath(name + (dftt ? ".dd.xz" : ".img.xz")));
}

// One row of expectations; image is a name for Fixture. A refused image has kind None and sector
// size 0. OpenFixtures compares the size for opened images alone, while WipedBootSector compares
// it in all rows, so there the 0 is checked too.
struct OpenCase {
    const char* name;
    const char* image;
    OpenStatus status;
    VolumeKind kind;
    uint16_t bytesPerSector;
};

class OpenFixtures : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenFixtures, RecognisesTheKindAndTheSectorSize) {
    const OpenCase& c = GetParam();
    const std::string path = Fixture(c.image);
    const std::string md5Before = test::FileMd5(path);
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    const OpenResult result = OpenVolume(ctx, path);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(ctx.volume.kind, c.kind);
    // OpenVolume reports failure by its status and shows no box of its own, for refused images as
    // well; the box is left to ShowOpenFailed.
    EXPECT_TRUE(ui.messages.empty());
    if (c.status == OpenStatus::Opened) {
        EXPECT_EQ(ctx.volume.bytesPerSector, c.bytesPerSector);
        EXPECT_EQ(ctx.partitionName, path);
        ASSERT_NE(ctx.deviceHandle, nullptr);
    } else {
        EXPECT_EQ(ctx.deviceHandle, nullptr);
    }
    // The device is released before the second hash, so a write made while closing it would be
    // caught as well.
    ctx.deviceHandle.reset();
    EXPECT_EQ(test::FileMd5(path), md5Before) << "the source was changed";
}

// The sector size is not the cluster size: ntfs-4k expects 512-byte sectors, while ntfs-4kn
// expects 4096-byte ones.
INSTANTIATE_TEST_SUITE_P(
    Images, OpenFixtures,
    testing::Values(
        OpenCase{"fat16_64m", "fat16-64m", OpenStatus::Opened, VolumeKind::Fat16, 512},
        OpenCase{"fat16_16m", "fat16-16m", OpenStatus::Opened, VolumeKind::Fat16, 512},
        OpenCase{"fat32", "fat32", OpenStatus::Opened, VolumeKind::Fat32, 512},
        OpenCase{"sample", "sample", OpenStatus::Opened, VolumeKind::Fat32, 512},
        OpenCase{"ntfs_4k", "ntfs-4k", OpenStatus::Opened, VolumeKind::Ntfs, 512},
        OpenCase{"ntfs_512", "ntfs-512", OpenStatus::Opened, VolumeKind::Ntfs, 512},
        OpenCase{"fat32_s2048", "fat32-s2048", OpenStatus::Opened, VolumeKind::Fat32, 2048},
        OpenCase{"fat32_s4096", "fat32-s4096", OpenStatus::Opened, VolumeKind::Fat32, 4096},
        OpenCase{"fat16_s4096", "fat16-s4096", OpenStatus::Opened, VolumeKind::Fat16, 4096},
        OpenCase{"ntfs_4kn", "ntfs-4kn", OpenStatus::Opened, VolumeKind::Ntfs, 4096},
        OpenCase{"fat16_r224", "fat16-r224", OpenStatus::Opened, VolumeKind::Fat16, 512},
        OpenCase{"fat32_names", "fat32-names", OpenStatus::Opened, VolumeKind::Fat32, 512},
        OpenCase{"names", "names", OpenStatus::Opened, VolumeKind::Ntfs, 512},
        OpenCase{"long_names_fat", "long-names-fat", OpenStatus::Opened, VolumeKind::Fat16, 512},
        OpenCase{"long_names_ntfs", "long-names-ntfs", OpenStatus::Opened, VolumeKind::Ntfs, 512},
        OpenCase{"ntfs_mends_512", "ntfs-mends-512", OpenStatus::Opened, VolumeKind::Ntfs, 512},
        OpenCase{"ntfs_128k", "ntfs-128k", OpenStatus::Opened, VolumeKind::Ntfs, 512},
        OpenCase{"ntfs_2m", "ntfs-2m", OpenStatus::Opened, VolumeKind::Ntfs, 512},
        OpenCase{"fat12", "fat12", OpenStatus::Opened, VolumeKind::Fat12, 512},
        OpenCase{"fat12_4071", "fat12-4071", OpenStatus::Opened, VolumeKind::Fat12, 512},
        OpenCase{"fat12_floppy", "fat12-floppy", OpenStatus::Opened, VolumeKind::Fat12, 512},
        OpenCase{"exfat_512", "exfat-512", OpenStatus::Opened, VolumeKind::Exfat, 512},
        OpenCase{"exfat_4kn", "exfat-4kn", OpenStatus::Opened, VolumeKind::Exfat, 4096},
        // Whole disks: a partition table is no boot sector.
        OpenCase{"whole_disk", "disk-lost", OpenStatus::NotRecognised, VolumeKind::None, 0},
        // Images made on other systems.
        OpenCase{"dftt_jpeg_search", "dftt/8-jpeg-search", OpenStatus::Opened, VolumeKind::Ntfs,
                 512},
        OpenCase{"dftt_fat_label", "dftt/9-fat-label", OpenStatus::Opened, VolumeKind::Fat16, 512},
        OpenCase{"dftt_fat_kw", "dftt/fat-img-kw", OpenStatus::Opened, VolumeKind::Fat16, 512},
        OpenCase{"dftt_extended_partitions", "dftt/ext-part-test-2", OpenStatus::NotRecognised,
                 VolumeKind::None, 0}),
    test::CaseName());

// A fixture whose first boot sector is wiped: FAT32 and NTFS open from their
// copies, FAT16 has none.
class WipedBootSector : public testing::TestWithParam<OpenCase> {};

TEST_P(WipedBootSector, IsReadFromItsCopyWhereThereIsOne) {
    const OpenCase& c = GetParam();
    std::vector<uint8_t> bytes = ReadBytes(Fixture(c.image));
    // Clears 512 bytes even where sectors are larger. The boot sector's fields and its closing 55
    // AA signature lie within them, so this is enough to spoil a 2048- or 4096-byte sector too.
    std::fill(bytes.begin(), bytes.begin() + 512, 0);
    const std::string path = WriteTemp(bytes);
    RecoveryContext ctx;
    const OpenResult result = OpenVolume(ctx, path);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(ctx.volume.kind, c.kind);
    // Compared without looking at the status: the FAT16 row expects 0, the size left behind when
    // no volume is recognised.
    EXPECT_EQ(ctx.volume.bytesPerSector, c.bytesPerSector);
    // The device lets go of the file before the file's folder is deleted.
    ctx.deviceHandle.reset();
    fs::remove_all(fs::path(path).parent_path());
}

INSTANTIATE_TEST_SUITE_P(
    Images, WipedBootSector,
    testing::Values(OpenCase{"fat32", "fat32", OpenStatus::Opened, VolumeKind::Fat32, 512},
                    OpenCase{"fat32_s2048", "fat32-s2048", OpenStatus::Opened, VolumeKind::Fat32,
                             2048},
                    OpenCase{"ntfs_512", "ntfs-512", OpenStatus::Opened, VolumeKind::Ntfs, 512},
                    OpenCase{"ntfs_4kn", "ntfs-4kn", OpenStatus::Opened, VolumeKind::Ntfs, 4096},
                    OpenCase{"exfat_512", "exfat-512", OpenStatus::Opened, VolumeKind::Exfat, 512},
                    OpenCase{"exfat_4kn", "exfat-4kn", OpenStatus::Opened, VolumeKind::Exfat, 4096},
                    OpenCase{"fat16", "fat16-64m", OpenStatus::NotRecognised, VolumeKind::None, 0}),
    test::CaseName());

// A byte changed in an extended boot sector fails the boot region's
// checksum: the backup region, 12 sectors on, is read instead; with both
// failing, the volume is not recognised. (exfat-4kn's backup at 12 x 4096
// bytes is read in WipedBootSector.)
TEST(OpenVolume, ExfatBootRegionFailingItsChecksumIsReadFromItsBackup) {
    std::vector<uint8_t> bytes = ReadBytes(Fixture("exfat-512"));
    // Sector 3 is one of the extended boot sectors, so the boot sector itself still looks right
    // and the checksum alone can tell. Flipping a bit with ^= changes the byte whatever it held; a
    // fixed value might happen to be there already.
    bytes[3 * 512 + 100] ^= 0x40;
    const std::string path = WriteTemp(bytes);
    // Both rounds use the same file. The first has the main region damaged; the second adds damage
    // to the backup, so no good copy is left.
    for (bool backupToo : {false, true}) {
        if (backupToo) {
            // Opening for both in and out keeps the file's contents; out alone would empty it. The
            // stream closes at the end of this block, so the change is written before OpenVolume
            // reads the file.
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp((12 + 3) * 512 + 100);
            // The bytes in memory still hold the undamaged backup, since the change above touched
            // the main region alone. The offset is 15 * 512 + 100 = 7780, the same place as before
            // but 12 sectors on.
            file.put(static_cast<char>(bytes[(12 + 3) * 512 + 100] ^ 0x40));
        }
        // A fresh context for each round, so a kind left by the first cannot pass for a result of
        // the second.
        RecoveryContext ctx;
        RecordingFrontend ui;
        ctx.frontend = &ui;
        const OpenResult result = OpenVolume(ctx, path);
        EXPECT_EQ(result.status, backupToo ? OpenStatus::NotRecognised : OpenStatus::Opened);
        EXPECT_EQ(ctx.volume.kind, backupToo ? VolumeKind::None : VolumeKind::Exfat);
        EXPECT_TRUE(ui.messages.empty());
        ctx.deviceHandle.reset();
    }
    fs::remove_all(fs::path(path).parent_path());
}

// All three give CannotOpen, which is kept apart from NotRecognised: there the source could be
// read but held no known volume. The error code tells the three causes from one another.
TEST(OpenVolume, FolderEmptyFileAndMissingPathCannotBeOpened) {
    RecoveryContext ctx;
    const std::string folder = test::MakeTempDir();
    OpenResult result = OpenVolume(ctx, folder);
    EXPECT_EQ(result.status, OpenStatus::CannotOpen);
    EXPECT_EQ(result.error, EISDIR);
    const std::string empty = WriteTemp({});
    result = OpenVolume(ctx, empty);
    EXPECT_EQ(result.status, OpenStatus::CannotOpen);
    EXPECT_EQ(result.error, ENODATA);
    // The folder exists and the file in it does not, so ENOENT is about the file itself. The
    // folder must stay until this call is done.
    result = OpenVolume(ctx, folder + "/absent.img");
    EXPECT_EQ(result.status, OpenStatus::CannotOpen);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(ctx.deviceHandle, nullptr);
    fs::remove_all(folder);
    fs::remove_all(fs::path(empty).parent_path());
}

TEST(OpenVolume, RandomBytesAreNotRecognised) {
    // The seed is fixed and the standard defines the output of mt19937, so each run tests the same
    // bytes and a failure can be repeated.
    std::mt19937 random(14);
    std::vector<uint8_t> bytes(1 << 20);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const std::string path = WriteTemp(bytes);
    RecoveryContext ctx;
    EXPECT_EQ(OpenVolume(ctx, path).status, OpenStatus::NotRecognised);
    EXPECT_EQ(ctx.volume.kind, VolumeKind::None);
    fs::remove_all(fs::path(path).parent_path());
}

// A boot sector that declares 2048-byte sectors in a volume of 512-byte
// sectors checks out at neither size: it is refused, not listed wrongly.
TEST(OpenVolume, ABootSectorIsNotReadAtASizeItDoesNotCheckOutAt) {
    std::vector<uint8_t> bytes = ReadBytes(Fixture("fat32"));
    // Offset 11 holds the bytes per sector as a little-endian 16-bit number: 0x00 + 0x08 * 256 =
    // 2048. The copy that serves when the boot sector is wiped is left alone here, yet refusal is
    // still expected.
    bytes[11] = 0x00;
    bytes[12] = 0x08;  // 2048
    const std::string path = WriteTemp(bytes);
    RecoveryContext ctx;
    EXPECT_EQ(OpenVolume(ctx, path).status, OpenStatus::NotRecognised);
    EXPECT_EQ(ctx.volume.kind, VolumeKind::None);
    fs::remove_all(fs::path(path).parent_path());
}

// NTFS with 4096-byte sectors: the primary boot sector, else its copy in the
// last 4096-byte sector.
TEST(OpenVolume, NtfsImageOf4096ByteSectorsIsReadAtThatSize) {
    std::vector<uint8_t> bytes = ReadBytes(Fixture("ntfs-4kn"));
    RecoveryContext ctx;
    // ChooseBootSector is called without OpenVolume, so the test has to supply the device itself.
    ctx.deviceHandle = std::make_unique<MemoryDevice>(bytes);
    std::optional<BootSectorChoice> choice = ChooseBootSector(ctx);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->sectorSize, 4096u);
    EXPECT_EQ(choice->lba, 0u);
    std::fill(bytes.begin(), bytes.begin() + 512, 0);
    // A new device is built after the wipe, so that the second choice is made on the changed
    // bytes.
    ctx.deviceHandle = std::make_unique<MemoryDevice>(bytes);
    choice = ChooseBootSector(ctx);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->sectorSize, 4096u);
    // The lba counts sectors of the chosen size, not of 512 bytes. In an image of 8 MiB, for
    // example, 8388608 / 4096 - 1 = 2047.
    EXPECT_EQ(choice->lba, bytes.size() / 4096 - 1);
}

// Cut before its root folder, a FAT volume is not taken for an empty one.
TEST(OpenVolume, CutImageWhoseRootIsMissingIsNotRecognised) {
    std::vector<uint8_t> bytes = ReadBytes(Fixture("fat32"));
    // Keeps 65536 bytes, or 128 sectors of 512. The boot sector is among them and still valid, so
    // the refusal has to come from looking for the root folder.
    bytes.resize(64 * 1024);
    const std::string path = WriteTemp(bytes);
    RecoveryContext ctx;
    EXPECT_EQ(OpenVolume(ctx, path).status, OpenStatus::NotRecognised);
    fs::remove_all(fs::path(path).parent_path());
}

TEST(OpenVolume, EarlierScanIsReleased) {
    RecoveryContext ctx;
    ASSERT_EQ(OpenVolume(ctx, Fixture("fat32")).status, OpenStatus::Opened);
    // A node hung in by hand takes the place of a scan's result. If the next OpenVolume kept it,
    // the items of one volume would be listed for another.
    ctx.rootItem = ctx.itemTree.newNode();
    ASSERT_EQ(OpenVolume(ctx, Fixture("ntfs-512")).status, OpenStatus::Opened);
    EXPECT_EQ(ctx.rootItem, nullptr);
    EXPECT_EQ(ctx.volume.kind, VolumeKind::Ntfs);
}

// ShowOpenFailed needs a frontend but no opened volume. Text, caption and icon are compared
// exactly, so a change of wording has to be made here as well.
TEST(OpenVolume, FailureBoxIsTheDrivePagesText) {
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    ShowOpenFailed(ctx);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Failed to open drive.\nPlease use \"Search lost partitions\" option.");
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
}

}  // namespace
}  // namespace rekovo
