/*
 * Turns the system's mount table into the list of places where a cache can be kept, and checks the
 * space and folder chosen there. Mount text goes through ParseMountInfo to CacheLocationsFrom,
 * which drops unsuitable file systems with the help of a label map and a test for the source
 * drive. The parsing and filtering tests run on fixed text, so their results are the same on any
 * machine. The tests of labels, free space and the live list ask the running system, so they check
 * rules or relations and not fixed lists.
 */
#include "output/cache_locations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_paths.h"

namespace rekovo {
namespace {

// A fixture that cannot be opened gives an empty string and no error, so the callers notice it
// through their checks on the parsed entries.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(test::FixturePath("mountinfo/" + name));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The indexes 13 and 14 count the kept entries from zero. A line added to or removed from the
// fixture above them shifts both.
TEST(MountTable, ParsesFieldsAndSkipsMalformedLines) {
    const std::vector<MountEntry> mounts = ParseMountInfo(ReadFixture("desktop.txt"));
    ASSERT_EQ(mounts.size(), 24u);  // the three broken lines are skipped
    const MountEntry& backup = mounts[14];
    EXPECT_EQ(backup.mountPoint, "/media/user/BACKUP DISK");  // \040 decoded
    // Major 8, minor 17 is /dev/sdb1: a disk takes 16 minors, so 16 is sdb itself and 17 its first
    // partition.
    EXPECT_EQ(backup.device, makedev(8, 17));
    EXPECT_EQ(backup.fsType, "exfat");
    EXPECT_EQ(backup.source, "/dev/sdb1");
    EXPECT_EQ(backup.mountOptions, "rw,nosuid,nodev,relatime");
    // The options of the mount and of the file system are kept apart, because either one alone can
    // make the place read-only.
    EXPECT_EQ(backup.superOptions, "rw,uid=1000");
    // A root other than "/" shows that a folder inside the file system is mounted, as with a bind
    // mount.
    EXPECT_EQ(mounts[13].root, "/user/shared");
}

// The list is split at commas and entries are compared whole. "errors=remount-ro" ends in "ro" and
// "rootcontext=x" begins with it, yet neither counts as read-only.
TEST(MountTable, OptionsMatchWholeEntries) {
    EXPECT_TRUE(HasMountOption("rw,relatime", "rw"));
    EXPECT_TRUE(HasMountOption("nosuid,ro", "ro"));
    EXPECT_TRUE(HasMountOption("ro", "ro"));
    EXPECT_FALSE(HasMountOption("rw,errors=remount-ro", "ro"));
    EXPECT_FALSE(HasMountOption("rootcontext=x", "ro"));
    EXPECT_FALSE(HasMountOption("", "ro"));
}

TEST(CacheLocations, WritableFileSystemsWithoutPseudoReadOnlyOpticalAndSource) {
    // Labels are found by device number. A location whose device is not in the map prints empty
    // brackets, even when its folder has a telling name, as CARD does.
    const std::map<dev_t, std::string> labels = {{makedev(8, 17), "BACKUP DISK"},
                                                 {makedev(8, 33), "STICK"}};
    // Stands in for the check whether a mount point lies on the drive being recovered, where a
    // cache must not be written.
    const auto onSource = [](const std::string& point) { return point == "/mnt/image"; };
    std::vector<std::string> texts;
    for (const CacheLocation& location :
         CacheLocationsFrom(ParseMountInfo(ReadFixture("desktop.txt")), labels, onSource))
        texts.push_back(CacheLocationText(location));
    // Left out: proc, sysfs, devtmpfs, devpts, cgroup2, tmpfs under /dev and
    // /run, the read-only squashfs, the bind mount /srv/shared, the DVD (iso9660
    // and sr0), the read-only NTFS, ext4 read-only by its super options, the
    // UDF disc, the document portal and the loop device on the source.
    const std::vector<std::string> expected = {"/ []",
                                               "/boot/efi []",
                                               "/home []",
                                               "/media/user/BACKUP DISK [BACKUP DISK]",
                                               "/media/user/STICK [STICK]",
                                               "/mnt/net []",
                                               "/run/media/user/CARD []",
                                               "/tmp []"};
    // The comparison covers the order of the locations as well as their number.
    EXPECT_EQ(texts, expected);
}

// Both lines carry device 8:1. The first one read wins, so /data stays although /again sorts
// before it.
TEST(CacheLocations, OneEntryPerFileSystem) {
    const std::string text =
        "28 1 8:1 / /data rw - ext4 /dev/sda1 rw\n"
        "29 1 8:1 / /again rw - ext4 /dev/sda1 rw\n";
    const auto locations =
        CacheLocationsFrom(ParseMountInfo(text), {}, [](const std::string&) { return false; });
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].mountPoint, "/data");
}

TEST(CacheLocations, LabelsFollowUdevLinksToBlockDevices) {
    struct stat device {};
    // The test needs a real block device to link to; machines without one, such as many
    // containers, skip it.
    if (stat("/dev/loop0", &device) != 0 || !S_ISBLK(device.st_mode))
        GTEST_SKIP() << "no block device /dev/loop0 to link to";
    const std::filesystem::path folder = test::MakeTempDir();
    // udev writes a space in a label as the four characters \x20. The doubled backslash puts
    // exactly those into the link's name.
    std::filesystem::create_symlink("/dev/loop0", folder / "MY\\x20DATA");
    // /dev/null is a character device, so this link must not produce a label.
    std::filesystem::create_symlink("/dev/null", folder / "NOT_A_DISK");
    const std::map<dev_t, std::string> labels = FileSystemLabels(folder);
    ASSERT_EQ(labels.size(), 1u);
    // st_rdev is the number of the device itself; st_dev would be that of the file system holding
    // the device node.
    EXPECT_EQ(labels.at(device.st_rdev), "MY DATA");
    EXPECT_TRUE(FileSystemLabels(folder / "missing").empty());
}

TEST(CacheLocations, FreeSpaceCheck) {
    const std::string folder = test::MakeTempDir();
    struct statvfs space {};
    ASSERT_EQ(statvfs(folder.c_str(), &space), 0);
    // f_bavail counts what an unprivileged user may fill, in units of f_frsize. Widening before
    // the multiplication keeps the product from overflowing.
    const uint64_t available = uint64_t{space.f_bavail} * space.f_frsize;
    EXPECT_EQ(CheckCacheSpace(folder, 0), CacheSpace::Enough);
    // Other programs may use the same drive between the two measurements, so the sizes stay well
    // away from the limit: half the space here, 1 TiB beyond it below.
    EXPECT_EQ(CheckCacheSpace(folder, available / 2), CacheSpace::Enough);
    EXPECT_EQ(CheckCacheSpace(folder, available + (uint64_t{1} << 40)), CacheSpace::Insufficient);
    // The largest size must not wrap round to a small one in the check.
    EXPECT_EQ(CheckCacheSpace(folder, UINT64_MAX), CacheSpace::Insufficient);
    EXPECT_EQ(CheckCacheSpace(folder + "/missing", 1), CacheSpace::Unknown);
}

TEST(CacheLocations, ThisMachineListsNoPseudoOrReadOnlyMount) {
    // The mounts differ from machine to machine, so the loop checks rules that hold for any list,
    // including an empty one.
    for (const CacheLocation& location : ListCacheLocations("/nonexistent-source")) {
        // rfind with position 0 tests for a prefix: it returns 0 just when the path begins with
        // "/proc".
        EXPECT_NE(location.mountPoint.rfind("/proc", 0), 0u) << location.mountPoint;
        EXPECT_NE(location.mountPoint.rfind("/sys", 0), 0u) << location.mountPoint;
        struct statvfs space {};
        ASSERT_EQ(statvfs(location.mountPoint.c_str(), &space), 0) << location.mountPoint;
        EXPECT_FALSE(space.f_flag & ST_RDONLY) << location.mountPoint;
    }
}

}  // namespace
}  // namespace rekovo

namespace rekovo {
namespace {

TEST(CacheLocations, CacheFolderGoesToTheTemporaryFolderOnItsDrive) {
    const std::string temporary = test::MakeTempDir();
    // The temporary folder's own file system: the cache goes there, not to its root.
    EXPECT_EQ(CacheFolderParent(temporary + "/..", temporary), temporary);
    // Another file system: its mount point.
    EXPECT_EQ(CacheFolderParent("/proc", temporary), "/proc");
    // A mount point that does not exist comes back unchanged.
    EXPECT_EQ(CacheFolderParent("/no/such/mount", temporary), "/no/such/mount");
    std::filesystem::remove_all(temporary);
}

}  // namespace
}  // namespace rekovo
