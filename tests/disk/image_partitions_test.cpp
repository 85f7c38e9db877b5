// Whole-disk images with a partition table, listed as their partitions and
// opened one partition at a time: MBR, GPT, and a Windows-made MBR with
// logical partitions in an extended one.

#include "disk/image_partitions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/context/recovery_context.h"
#include "engine/open_volume.h"
#include "search/logical_drives.h"
#include "search/size_text.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

struct Listed {
    std::string name, fileSystem, label, size;
    uint32_t number;
    uint64_t start;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& l, std::ostream* out) {
    *out << l.name << " " << l.fileSystem << " " << l.label << " " << l.size << " #" << l.number
         << " @" << l.start;
}

std::vector<Listed> ListedDrives(const std::string& image) {
    std::vector<Listed> listed;
    for (const LogicalDriveRecord& r : ListImageDrives(image)) {
        EXPECT_EQ(r.path, image);
        listed.push_back(
            {r.name, r.fileSystem, r.label, r.sizeText, r.partitionNumber, r.startSector});
    }
    return listed;
}

std::string Image(const std::string& name) {
    return test::Decompressed(test::FixturePath(name));
}

// The record's partitions of one image: number, start, sectors, file system, label.
std::vector<Listed> Recorded(const std::string& image, const std::string& path) {
    std::ifstream in(test::FixturePath("partition-tables.tsv"));
    std::string line;
    std::getline(in, line);
    std::vector<Listed> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            f.push_back(line.substr(from, tab - from));
        f.push_back(line.substr(from));
        if (f[0] != image) continue;
        const uint32_t number = static_cast<uint32_t>(std::stoul(f[1]));
        rows.push_back({ImagePartitionName(path, number), f[4], f[5],
                        MountedDriveSizeText(std::stoull(f[3]) * 512), number, std::stoull(f[2])});
    }
    return rows;
}

TEST(ImagePartitions, MbrAndGptImagesAreListedAsTheirPartitions) {
    for (const char* name : {"mbr-ntfs", "gpt-fat"}) {
        SCOPED_TRACE(name);
        const std::string image = Image(std::string(name) + ".img.xz");
        const std::vector<Listed> expected = Recorded(std::string(name) + ".img", image);
        ASSERT_EQ(expected.size(), 2u);
        EXPECT_EQ(ListedDrives(image), expected);
    }
}

// The logical partitions inside the extended one are listed; the extended
// partition itself, which holds no volume, is not.
TEST(ImagePartitions, LogicalPartitionsOfAnExtendedOne) {
    const std::string image = test::Decompressed(test::SharedTestDataPath("ext-part-test-2.dd.xz"));
    std::vector<uint32_t> numbers;
    std::vector<uint64_t> starts;
    for (const LogicalDriveRecord& r : ListImageDrives(image)) {
        numbers.push_back(r.partitionNumber);
        starts.push_back(r.startSector);
        EXPECT_EQ(r.fileSystem, "FAT16") << r.name;
    }
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(starts, (std::vector<uint64_t>{63, 52416, 104832, 157311, 209727, 262143}));
}

// A volume image has no partition table: it is one drive, as before.
TEST(ImagePartitions, AVolumeImageIsOneDrive) {
    for (const char* name : {"fat32.img.xz", "ntfs-512.img.xz", "fat16-16m.img.xz"}) {
        const std::string image = Image(name);
        const std::vector<LogicalDriveRecord> drives = ListImageDrives(image);
        ASSERT_EQ(drives.size(), 1u) << name;
        EXPECT_EQ(drives[0].name, image);
        EXPECT_EQ(drives[0].partitionNumber, 0u);
        EXPECT_FALSE(drives[0].fileSystem.empty());
    }
}

// A table that claims more than a cut image holds: what lies outside is
// left out, what is cut short ends with the image.
TEST(ImagePartitions, ACutImage) {
    const std::string folder = test::MakeTempDir();
    const std::string cut = folder + "/cut.img";
    std::filesystem::copy_file(Image("mbr-ntfs.img.xz"), cut);
    ASSERT_EQ(truncate(cut.c_str(), 12 * 1048576 / 2),
              0);  // 6 MiB: the second partition half there
    const std::vector<ImagePartition> parts = ListImagePartitions(cut);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].sizeBytes, 6u * 1048576 - 10240u * 512);
    ASSERT_EQ(truncate(cut.c_str(), 10240 * 512), 0);  // ends where the second starts
    EXPECT_EQ(ListImagePartitions(cut).size(), 1u);
    std::filesystem::remove_all(folder);
}

// Each partition opens as a volume of its own; the source a save must not
// go onto is the image. The second NTFS partition has no backup boot sector.
TEST(ImagePartitions, EachPartitionOpens) {
    struct Case {
        std::string image;
        uint32_t number;
        VolumeKind kind;
        uint64_t sectors;  // as the boot sector gives them (NTFS keeps one for its backup)
    };
    const std::string ext = test::Decompressed(test::SharedTestDataPath("ext-part-test-2.dd.xz"));
    const Case cases[] = {
        {Image("mbr-ntfs.img.xz"), 1, VolumeKind::Ntfs, 8191},
        {Image("mbr-ntfs.img.xz"), 2, VolumeKind::Ntfs, 8191},
        {Image("gpt-fat.img.xz"), 1, VolumeKind::Fat16, 32768},
        {Image("gpt-fat.img.xz"), 2, VolumeKind::Ntfs, 8191},
        {ext, 6, VolumeKind::Fat16, 52353},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image + " " + std::to_string(c.number));
        RecoveryContext ctx;
        ASSERT_EQ(OpenImagePartition(ctx, c.image, c.number).status, OpenStatus::Opened);
        EXPECT_EQ(ctx.volume.kind, c.kind);
        EXPECT_EQ(ctx.volume.totalSectors, c.sectors);
        EXPECT_EQ(ctx.volume.partitionStartLba, 0u);  // the device is the partition
        EXPECT_EQ(ctx.guardedSource(), c.image);
    }
    RecoveryContext ctx;
    EXPECT_EQ(OpenImagePartition(ctx, ext, 4).status, OpenStatus::NoPartition);
    EXPECT_EQ(ctx.deviceHandle, nullptr);
    EXPECT_EQ(OpenImagePartition(ctx, Image("fat32.img.xz"), 1).status, OpenStatus::NoPartition);
}

}  // namespace
}  // namespace rekovo
