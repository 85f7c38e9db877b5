// Drive and disk lists over a sysfs tree laid out by the test, whose device
// nodes are links to fixture images; and size texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/context/recovery_context.h"
#include "search/logical_drives.h"
#include "search/lost_partition_search.h"
#include "search/physical_disks.h"
#include "search/size_text.h"
#include "support/case_name.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- size texts

struct SizeCase {
    std::string name;
    uint64_t bytes;
    // The three texts expected for the same byte count; they differ in rounding and in the
    // smallest unit.
    std::string mounted, found, label;
};

class SizeTextTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeTextTest, Formats) {
    EXPECT_EQ(MountedDriveSizeText(GetParam().bytes), GetParam().mounted);
    EXPECT_EQ(FoundDriveSizeText(GetParam().bytes), GetParam().found);
    EXPECT_EQ(DiskLabel("M", GetParam().bytes), GetParam().label);
}

// 1536 bytes are 1.5 KB: the mounted text drops the fraction of a kilobyte, the found text keeps
// it, and the label, which starts at megabytes, shows 0.00. At 0xFFFFF, one byte short of 1 MiB,
// the mounted text stays at 1023.00 KB while the found text rounds up to 1024.00 KB without
// changing unit.
INSTANTIATE_TEST_SUITE_P(
    Search, SizeTextTest,
    testing::Values(
        SizeCase{"KilobytesWhole", 1536, "1.00 KB", "1.50 KB", "M (0.00 MB)"},
        SizeCase{"JustBelowOneMiB", 0xFFFFF, "1023.00 KB", "1024.00 KB", "M (1.00 MB)"},
        SizeCase{"OneMiB", 0x100000, "1.00 MB", "1.00 MB", "M (1.00 MB)"},
        SizeCase{"BelowOneGiB", 500ull << 20, "500.00 MB", "500.00 MB", "M (500.00 MB)"},
        SizeCase{"OneGiB", 1ull << 30, "1.00 GB", "1.00 GB", "M (1.00 GB)"},
        SizeCase{"LargeDisk", 500107862016ull, "465.76 GB", "465.76 GB", "M (465.76 GB)"}),
    test::CaseName());

// ---------------------------------------------------------------- a sysfs tree

// root/devices/... holds the device folders, root/class/block links to them,
// root/dev holds one link per device node, to an image or an empty file.
class FakeSysfs {
public:
    // Both folders must exist before the first device is added, since link() creates no parent
    // folders.
    FakeSysfs() : root_(test::MakeTempDir()) {
        fs::create_directories(classBlock());
        fs::create_directories(dev());
    }
    ~FakeSysfs() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        // remove_all deletes symlinks without following them, so the linked fixture images
        // survive.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string classBlock() const { return root_ + "/class/block"; }
    std::string dev() const { return root_ + "/dev"; }

    // A whole disk below `bus` ("pci0/usb1/1-1" or "virtual").
    void disk(const std::string& bus, const std::string& name, uint64_t sectors, uint32_t blockSize,
              const std::string& model, const std::string& image = "") {
        fs::path folder = fs::path(root_) / "devices" / bus / "block" / name;
        // sysfs counts size in 512-byte units whatever the logical block size, so 2097152 means 1
        // GiB even on a disk of 4096-byte sectors.
        write(folder / "size", std::to_string(sectors));
        // The same for every disk here, so a USB disk can be told apart only by its bus path.
        write(folder / "removable", "0");
        write(folder / "queue" / "logical_block_size", std::to_string(blockSize));
        // Padded with spaces, which the expected disk texts no longer contain. Without a model the
        // file is absent, as for the loop devices.
        if (!model.empty()) write(folder / "device" / "model", model + "   ");
        link(folder, name, image);
    }
    // `numbers` ("8:17"), when given, is what the udev database is keyed by.
    void partition(const std::string& bus, const std::string& diskName, const std::string& name,
                   uint64_t sectors, const std::string& image, const std::string& numbers = "") {
        // Nested in the disk's folder as in sysfs; the partition gets no queue folder, so its
        // sector size has to come from the disk above.
        fs::path folder = fs::path(root_) / "devices" / bus / "block" / diskName / name;
        write(folder / "size", std::to_string(sectors));
        // The presence of this file is what marks a partition in sysfs.
        write(folder / "partition", "1");
        if (!numbers.empty()) write(folder / "dev", numbers);
        link(folder, name, image);
    }
    // A record of udev's database, in root/udev.
    void udev(const std::string& numbers, const std::string& lines) {
        // udev names a block device's record "b" plus its major and minor numbers, so 8:33 is
        // stored as b8:33.
        write(fs::path(udevData()) / ("b" + numbers), lines);
    }
    std::string udevData() const { return root_ + "/udev"; }

private:
    static void write(const fs::path& file, const std::string& text) {
        // Creates the parents, so callers can write attributes in any order. The temporary stream
        // closes at the end of its statement, leaving the file complete for the reader.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
    void link(const fs::path& folder, const std::string& name, const std::string& image) {
        fs::create_directory_symlink(folder, fs::path(classBlock()) / name);
        fs::path node = fs::path(dev()) / name;
        // Without an image the node is a regular file of 4096 zero bytes: readable, but with no
        // file system to find.
        if (image.empty())
            std::ofstream(node) << std::string(4096, '\0');
        else
            fs::create_symlink(image, node);
    }
    std::string root_;
};

std::string Image(const std::string& name) {
    return test::Decompressed(test::FixturePath(name));
}

// A USB stick with a FAT16 partition and an empty one, an internal disk of
// 4096-byte sectors with a FAT32 partition, a loop device holding a volume
// without a partition table, one without a file system, an empty one, and a
// RAM disk that reports no sector size.
void LayOut(FakeSysfs& sys) {
    // 131072 units of 512 bytes are 64 MB; the partitions below come to 16 MB and 1 MB. The disk
    // is added before sda and loop1, so the sorted lists cannot just be following creation order.
    sys.disk("pci0/usb1/1-1", "sdb", 131072, 512, "Stick");
    sys.partition("pci0/usb1/1-1", "sdb", "sdb1", 32768, Image("fat16-16m.img.xz"));
    sys.partition("pci0/usb1/1-1", "sdb", "sdb2", 2048, "");
    sys.disk("pci0/ata1", "sda", 2097152, 4096, "Disk");
    sys.partition("pci0/ata1", "sda", "sda1", 81920, Image("fat32.img.xz"));
    sys.disk("virtual", "loop1", 131072, 512, "", Image("fat16-64m.img.xz"));
    sys.disk("virtual", "loop2", 2048, 512, "");
    // Zero sectors: expected in neither list.
    sys.disk("virtual", "loop0", 0, 512, "");
    // A block size of 0 keeps it out of the drive list but not out of the disk list.
    sys.disk("virtual", "ram0", 2048, 0, "");
}

// The compared part of a LogicalDriveRecord, so that a whole list can be checked with one
// EXPECT_EQ.
struct DriveLine {
    std::string name, fileSystem, serial, size, sectorSize;
    uint32_t media;
    bool operator==(const DriveLine&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in DriveLine's namespace; a
// failed comparison then prints readable fields.
void PrintTo(const DriveLine& d, std::ostream* out) {
    *out << d.name << " " << d.fileSystem << " " << d.serial << " " << d.size << " " << d.sectorSize
         << " " << d.media;
}

TEST(ListLogicalDrives, PartitionsAndVolumeDevices) {
    FakeSysfs sys;
    LayOut(sys);
    // Serves twice: as the node behind sda1 and as an image listed by its path.
    const std::string fat32 = Image("fat32.img.xz");
    std::vector<DriveLine> listed;
    for (const LogicalDriveRecord& r : ListLogicalDrives(sys.classBlock(), sys.dev(), {fat32}))
        listed.push_back(
            {r.name, r.fileSystem, r.serial, r.sizeText, r.bytesPerSectorText, r.mediaType});
    // Devices come in name order, the image last. sda and sdb are absent because their partitions
    // stand for them, while sdb2 is listed even without a file system. sda1 takes 4096 from its
    // disk, yet its 81920 units still make 40 MB; the same image given by path shows 512.
    const std::vector<DriveLine> expected = {
        {sys.dev() + "/loop1", "FAT16", "2A5E-1D0C", "64.00 MB", "512", 12},
        {sys.dev() + "/sda1", "FAT32", "2A5E-1D0C", "40.00 MB", "4096", 12},
        {sys.dev() + "/sdb1", "FAT16", "2A5E-1D0C", "16.00 MB", "512", 0},
        {sys.dev() + "/sdb2", "", " N\\A", "1.00 MB", "512", 0},
        {fat32, "FAT32", "2A5E-1D0C", "40.00 MB", "512", 12},
    };
    EXPECT_EQ(listed, expected);
}

// What udev recorded is listed without opening the device: a partition whose
// node cannot be read, and a whole device without a partition table. Where
// udev says nothing, libblkid probes what can be read.
TEST(ListLogicalDrives, UdevSaysWhatAnUnreadableDeviceHolds) {
    FakeSysfs sys;
    sys.disk("pci0/ata2", "sdc", 131072, 512, "");
    // The node holds zeros, so NTFS, the serial and the label can come only from the udev record.
    sys.partition("pci0/ata2", "sdc", "sdc1", 65536, "", "8:33");
    sys.partition("pci0/ata2", "sdc", "sdc2", 32768, Image("fat16-16m.img.xz"), "8:34");
    // The two label fields differ on purpose: the plain one has an underscore, the encoded one an
    // escaped space. The expected "My Disk" shows that the encoded one is used and decoded.
    sys.udev("8:33",
             "S:disk/by-label/My\\x20Disk\nE:ID_FS_TYPE=ntfs\nE:ID_FS_UUID=0A1B2C3D4E5F6071\n"
             "E:ID_FS_LABEL=My_Disk\nE:ID_FS_LABEL_ENC=My\\x20Disk\nE:ID_MODEL=Spinner\n");
    sys.udev("8:34", "E:ID_MODEL=Spinner\n");  // no file system recorded: probed
    std::vector<LogicalDriveRecord> drives =
        ListLogicalDrives(sys.classBlock(), sys.dev(), {}, sys.udevData());
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].name, sys.dev() + "/sdc1");
    EXPECT_EQ(drives[0].fileSystem, "NTFS");
    EXPECT_EQ(drives[0].serial, "0A1B2C3D4E5F6071");
    EXPECT_EQ(drives[0].label, "My Disk");
    EXPECT_EQ(drives[1].fileSystem, "FAT16");
    EXPECT_EQ(drives[1].serial, "2A5E-1D0C");
}

TEST(ListLogicalDrives, NothingQualifies) {
    FakeSysfs sys;
    sys.disk("virtual", "loop2", 2048, 512, "");
    // A whole device is listed only for the file system on it, and this one has none.
    EXPECT_TRUE(ListLogicalDrives(sys.classBlock(), sys.dev(), {}).empty());
    EXPECT_STREQ(kNoDrivesText, "Failed to retrieve logical drives");
}

TEST(ListPhysicalDisks, WholeDisksAndImages) {
    FakeSysfs sys;
    LayOut(sys);
    const std::string disk = Image("disk-lost.img.xz");
    std::vector<std::string> listed;
    // Joins the fields into one string per disk, so a mismatch shows the entire record.
    for (const PhysicalDiskRecord& d : ListPhysicalDisks(sys.classBlock(), sys.dev(), {disk}))
        listed.push_back(DiskTreeText(d) + "|" + d.devicePath + "|" + d.interfaceType + "|" +
                         std::to_string(d.bytesPerSector) + "|" + std::to_string(d.totalSectors) +
                         "|" + std::to_string(DiskMediaCode(d)));
    // Partitions are left out. sda has 2097152 * 512 / 4096 = 262144 sectors. ram0 keeps its 1.00
    // MB label but counts 0 sectors, as its sector size is 0. The image's 200909 sectors of 512
    // bytes make 98.10 MB.
    const std::vector<std::string> expected = {
        "Disk # loop1 [(64.00 MB) ]|" + sys.dev() + "/loop1||512|131072|12",
        "Disk # loop2 [(1.00 MB) ]|" + sys.dev() + "/loop2||512|2048|12",
        "Disk # ram0 [(1.00 MB) ]|" + sys.dev() + "/ram0||0|0|12",
        "Disk # sda [Disk (1.00 GB) ]|" + sys.dev() + "/sda||4096|262144|12",
        "Disk # sdb [Stick (64.00 MB) ]|" + sys.dev() + "/sdb|USB|512|131072|0",
        "Disk # " + disk + " [(98.10 MB) ]|" + disk + "||512|200909|12",
    };
    EXPECT_EQ(listed, expected);
}

TEST(OpenDiskForSearch, RefusesADiskWithoutSectors) {
    FakeSysfs sys;
    sys.disk("virtual", "ram0", 2048, 0, "");
    std::vector<PhysicalDiskRecord> disks = ListPhysicalDisks(sys.classBlock(), sys.dev(), {});
    // The disk is still listed; it is the opening that refuses it, with one message and no device
    // left in the context.
    ASSERT_EQ(disks.size(), 1u);
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    EXPECT_FALSE(OpenDiskForSearch(ctx, disks[0]));
    EXPECT_FALSE(ctx.deviceHandle);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Disk # ram0 reports no usable sector size or sector count and cannot be searched.");
}

TEST(OpenDiskForSearch, SetsTheDiskGeometry) {
    PhysicalDiskRecord disk;
    std::string error;
    // Fills the record from a path, without going through the disk list.
    ASSERT_TRUE(DescribeDisk(Image("disk-lost.img.xz"), kSysClassBlock, disk, error)) << error;
    RecoveryContext ctx;
    ASSERT_TRUE(OpenDiskForSearch(ctx, disk));
    EXPECT_EQ(ctx.volume.totalSectors, 200909u);
    EXPECT_EQ(ctx.volume.bytesPerSector, 512u);
    EXPECT_EQ(ctx.partitionName, disk.devicePath);
}

// A disk named by path, opened for the search: what each kind of path comes to.
TEST(OpenDiskAtPath, EachKindOfPath) {
    const std::string folder = test::MakeTempDir();
    std::ofstream(folder + "/empty").close();
    struct Case {
        std::string path;
        // 0 names no sector size; 4096 is taken as given, even for an image otherwise read in
        // 512-byte sectors.
        uint32_t sectorBytes;
        DiskOpenStatus status;
    };
    const Case cases[] = {
        {folder + "/absent", 0, DiskOpenStatus::CannotRead},
        {folder, 0, DiskOpenStatus::NotADisk},
        {folder + "/empty", 0, DiskOpenStatus::NotADisk},
        {Image("disk-lost.img.xz"), 0, DiskOpenStatus::Opened},
        {Image("disk-lost.img.xz"), 4096, DiskOpenStatus::Opened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.sectorBytes));
        // A new context for each case, so a handle left by an earlier one cannot hide a failure.
        RecoveryContext ctx;
        const DiskOpenResult opened = OpenDiskAtPath(ctx, c.path, c.sectorBytes, kSysClassBlock);
        EXPECT_EQ(opened.status, c.status);
        // The context holds a device exactly when the status is Opened.
        EXPECT_EQ(ctx.deviceHandle != nullptr, c.status == DiskOpenStatus::Opened);
    }
    RecoveryContext ctx;
    // The errno comes back in the result, so the caller can tell a missing path from other read
    // failures.
    EXPECT_EQ(OpenDiskAtPath(ctx, folder + "/absent", 0, kSysClassBlock).error, ENOENT);
    const DiskOpenResult image =
        OpenDiskAtPath(ctx, Image("disk-lost.img.xz"), 4096, kSysClassBlock);
    EXPECT_EQ(ctx.volume.bytesPerSector, 4096u);
    // 200909 * 512 / 4096 is 25113.625; the integer division drops the incomplete last sector and
    // leaves 25113.
    EXPECT_EQ(ctx.volume.totalSectors, 200909u * 512 / 4096);
    EXPECT_EQ(image.mediaCode, kMediaFixed);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace rekovo
