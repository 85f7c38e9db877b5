// What the drive and disk lists take from UDisks2's objects: which blocks
// are drives and disks, and the fields each gets.

#include <gtest/gtest.h>

#include <filesystem>

#include "search/logical_drives.h"
#include "search/physical_disks.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

UdisksBlock Block(const std::string& device, uint64_t size, const std::string& type) {
    UdisksBlock b;
    b.objectPath = "/org/freedesktop/UDisks2/block_devices/x";
    b.device = device;
    b.sizeBytes = size;
    b.idType = type;
    return b;
}

// Builds one block for each reason to be listed or left out. Both list tests read the same blocks,
// so a change here can alter the expected lines of either.
std::vector<UdisksBlock> Blocks() {
    std::vector<UdisksBlock> blocks;
    UdisksBlock disk = Block("/dev/sda", 500107862016ull, "");
    // A partition table makes this a disk only: its partitions stand in the drive list, the block
    // itself does not.
    disk.isPartitionTable = true;
    disk.vendor = "ATA";
    disk.model = "Spinner 500";
    blocks.push_back(disk);
    UdisksBlock ntfs = Block("/dev/sda1", 1ull << 30, "ntfs");
    ntfs.isPartition = true;
    ntfs.partitionNumber = 1;
    ntfs.idUuid = "0A1B2C3D4E5F6071";
    ntfs.idLabel = "Windows";
    ntfs.hintSystem = true;  // the system's own drive is still a place to recover from
    blocks.push_back(ntfs);
    UdisksBlock extended = Block("/dev/sda2", 1024, "");
    extended.isPartition = true;
    // An extended partition only holds other partitions, so it appears in neither list.
    extended.isContainer = true;
    blocks.push_back(extended);
    UdisksBlock logical =
        Block("/dev/sda5", 64ull << 20, "");  // no file system found: still listed
    logical.isPartition = true;
    blocks.push_back(logical);
    // A file system directly on the disk, with no partition table, puts the stick in both lists.
    UdisksBlock stick = Block("/dev/sdb", 8ull << 30, "vfat");
    stick.idVersion = "FAT32";
    stick.idUuid = "2A5E-1D0C";
    stick.connectionBus = "usb";
    stick.model = "Stick";
    blocks.push_back(stick);
    UdisksBlock hidden = Block("/dev/sdc1", 1ull << 20, "vfat");
    hidden.isPartition = true;
    // Without this hint the block would pass as a FAT drive like the others.
    hidden.hintIgnore = true;
    blocks.push_back(hidden);
    UdisksBlock cd = Block("/dev/sr0", 700ull << 20, "iso9660");
    cd.optical = true;
    blocks.push_back(cd);
    blocks.push_back(Block("/dev/loop3", 0, ""));           // no medium
    blocks.push_back(Block("/dev/loop4", 4ull << 20, ""));  // nothing on it
    return blocks;
}

TEST(UdisksLists, Drives) {
    // An empty folder takes the place of sysfs, so the results do not depend on the machine
    // running the test; the sector size is then expected to be 512.
    const std::string noSysfs = test::MakeTempDir();
    std::vector<std::string> lines;
    for (const LogicalDriveRecord& r : UdisksDrives(Blocks(), noSysfs))
        lines.push_back(r.name + "|" + r.fileSystem + "|" + r.serial + "|" + r.label + "|" +
                        r.sizeText + "|" + std::to_string(r.mediaType) + "|" +
                        r.bytesPerSectorText);
    // An absent UUID shows as " N\A" with its leading blank, while an absent file system or label
    // leaves the field empty.
    const std::vector<std::string> expected = {
        "/dev/sda1|NTFS|0A1B2C3D4E5F6071|Windows|1.00 GB|12|512",
        "/dev/sda5|| N\\A||64.00 MB|12|512",
        "/dev/sdb|FAT32|2A5E-1D0C||8.00 GB|0|512",
    };
    EXPECT_EQ(lines, expected);
    std::filesystem::remove(noSysfs);
}

TEST(UdisksLists, Disks) {
    const std::string noSysfs = test::MakeTempDir();
    std::vector<std::string> lines;
    for (const PhysicalDiskRecord& d : UdisksDisks(Blocks(), noSysfs, "/dev"))
        lines.push_back(DiskTreeText(d) + "|" + d.devicePath + "|" + d.interfaceType + "|" +
                        std::to_string(d.totalSectors));
    // Partitions are left out, and totals count 512-byte sectors: 500107862016 / 512 = 976773168.
    // The blank loop4 is no drive but is still a disk.
    const std::vector<std::string> expected = {
        "Disk # sda [ATA Spinner 500 (465.76 GB) ]|/dev/sda||976773168",
        "Disk # sdb [Stick (8.00 GB) ]|/dev/sdb|USB|16777216",
        "Disk # loop4 [(4.00 MB) ]|/dev/loop4||8192",  // no model: the size alone
    };
    EXPECT_EQ(lines, expected);
    // This remove deletes a folder only when it is empty, and throws if the lists left anything in
    // it.
    std::filesystem::remove(noSysfs);
}

}  // namespace
}  // namespace rekovo
