// Faults mended in the save: unsafe names from disk, failed writes, and a
// destination on the source.

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "output/output_name.h"
#include "output/save_engine.h"
#include "output/save_job.h"
#include "output/source_guard.h"
#include "support/case_name.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"
#include "support/write_limit.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

TEST(UnsafeNames, BecomeOneComponentInTheDestination) {
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    test::SaveTree tree(ctx);
    ItemNode* dot = tree.folder(tree.root(), u".");
    tree.file(dot, u"in-dot.txt", 10, 5);
    ItemNode* up = tree.folder(tree.root(), u"..");
    tree.file(up, u"in-up.txt", 11, 5);
    // Only the slashes are replaced. The dots stay, since inside a longer component they no longer
    // climb.
    tree.file(tree.root(), u"../../escape.txt", 12, 5);
    // The length is given because the literal alone would end at the NUL: 3 + 1 + 4 = 8
    // characters.
    tree.file(tree.root(), std::u16string(u"nul\0byte", 8), 13, 5);
    tree.file(tree.root(), u"/abs", 14, 5);
    tree.tickAll();
    // One level below the temporary folder, so that a file climbing out of dest lands where the
    // listing of the parent can see it.
    std::string out = test::MakeTempDir() + "/dest";
    fs::create_directory(out);
    SetDestination(ctx, out);
    EXPECT_EQ(SaveTickedItems(ctx, SAVE_TO_FOLDER), SaveResult::Completed);
    EXPECT_EQ(test::TreeListing(out),
              (std::vector<std::string>{".._.._escape.txt", "_/", "_/in-dot.txt", "__/",
                                        "__/in-up.txt", "_abs", "nul_byte"}));
    // The seven entries above and dest/ itself; a file that had climbed one level would be a
    // ninth.
    EXPECT_EQ(test::TreeListing(fs::path(out).parent_path().string()).size(), 8u);
    fs::remove_all(fs::path(out).parent_path());
}

TEST(UnsafeNames, Table) {
    EXPECT_EQ(SafeComponentName("."), "_");
    EXPECT_EQ(SafeComponentName(".."), "__");
    // Only the exact names of one and two dots are special to the file system, so three dots pass
    // unchanged.
    EXPECT_EQ(SafeComponentName("..."), "...");
    EXPECT_EQ(SafeComponentName("a/b"), "a_b");
    EXPECT_EQ(SafeComponentName(std::string("a\0b", 3)), "a_b");
    // Leading and trailing spaces are kept, as they are valid in a file name.
    EXPECT_EQ(SafeComponentName(" .x "), " .x ");
}

TEST(FailedWrite, EndsTheSaveAsFailedAndIsNotAnnouncedAsSuccess) {
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    test::SaveTree tree(ctx);
    tree.file(tree.root(), u"small.txt", 10, 100);
    // The three files fall on the two sides of the limit: 100 bytes fit into 4096, 9000 do not,
    // and never.txt comes after the failure and must not be tried.
    tree.file(tree.root(), u"large.bin", 20, 9000);
    tree.file(tree.root(), u"never.txt", 30, 100);
    tree.tickAll();
    std::string out = test::MakeTempDir();
    SetDestination(ctx, out);
    SaveResult result;
    {
        // Lives only in this block, so that the checks below run after it is gone; result is
        // declared outside to outlast it.
        test::WriteLimit limit(4096);
        result = RunSaveJob(ctx);
    }
    EXPECT_EQ(result, SaveResult::Failed);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, "Error");
    // The box names the file the write was for.
    EXPECT_EQ(ui.messages[0].text, out + "/large.bin: " + std::strerror(EFBIG));
    // The second box says that the save ended early, and the status line stays empty: nothing may
    // read like success.
    EXPECT_EQ(ui.messages[1].text, kSaveEndedEarlyText);
    EXPECT_TRUE(ui.statusLines.empty());
    // The file that failed stays in the destination with what was written of it, while never.txt
    // is absent.
    EXPECT_EQ(test::TreeListing(out), (std::vector<std::string>{"large.bin", "small.txt"}));
    EXPECT_EQ(ctx.currentOutputFile, -1);
    EXPECT_EQ(ctx.workingFolder, -1);
    fs::remove_all(out);
}

// A fake /sys: sda with partitions sda1 and sda2, and dm-0 stacked on sda2.
class FakeSysfs : public testing::Test {
protected:
    // Partitions are folders inside the folder of their disk, as in the real sysfs, so the disk of
    // a partition can be found from its place in the tree.
    void SetUp() override {
        root_ = test::MakeTempDir();
        device("devices/sda", "8:0");
        device("devices/sda/sda1", "8:1");
        device("devices/sda/sda2", "8:2");
        device("devices/sdb", "8:16");
        device("devices/dm-0", "253:0");
        fs::create_directories(root_ + "/devices/dm-0/slaves");
        // The target is read from the slaves folder: two levels up is devices, then sda/sda2.
        fs::create_directory_symlink("../../sda/sda2", root_ + "/devices/dm-0/slaves/sda2");
        fs::create_directories(root_ + "/dev/block");
        link("8:0", "sda");
        link("8:1", "sda/sda1");
        link("8:2", "sda/sda2");
        link("8:16", "sdb");
        link("253:0", "dm-0");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes the dev file that holds a device's numbers, such as "8:1" and a newline.
    void device(const std::string& path, const std::string& numbers) {
        fs::create_directories(root_ + "/" + path);
        std::ofstream(root_ + "/" + path + "/dev") << numbers << "\n";
    }
    // Leads from a device number to its folder: dev/block/8:1 points to devices/sda/sda1. A number
    // without such a link is unknown to this tree.
    void link(const std::string& numbers, const std::string& target) {
        fs::create_directory_symlink("../../devices/" + target, root_ + "/dev/block/" + numbers);
    }

    std::string root_;
};

// One pair of devices and the expected answer. The destination comes first, in the order
// DeviceOnSource takes them.
struct GuardCase {
    const char* name;
    dev_t destination;
    dev_t source;
    bool onSource;
};

// Joins the fake tree with the parameter, so SetUp builds the tree afresh for each case.
class Guard : public FakeSysfs, public testing::WithParamInterface<GuardCase> {};

TEST_P(Guard, DestinationDeviceAgainstSource) {
    EXPECT_EQ(DeviceOnSource(GetParam().destination, GetParam().source, root_),
              GetParam().onSource);
}

// The stacked cases follow 253:0 through its slave to sda2 (8:2) and on to the disk sda (8:0). The
// way never meets sda1 (8:1), hence false there. 0:45 has no link in dev/block, and that counts as
// not on the source.
INSTANTIATE_TEST_SUITE_P(
    Cases, Guard,
    testing::Values(GuardCase{"SamePartition", makedev(8, 1), makedev(8, 1), true},
                    GuardCase{"PartitionOfTheWholeDisk", makedev(8, 1), makedev(8, 0), true},
                    GuardCase{"OtherPartitionOfTheSameDisk", makedev(8, 2), makedev(8, 1), false},
                    GuardCase{"OtherDisk", makedev(8, 16), makedev(8, 0), false},
                    GuardCase{"StackedOnThePartition", makedev(253, 0), makedev(8, 2), true},
                    GuardCase{"StackedOnTheDisk", makedev(253, 0), makedev(8, 0), true},
                    GuardCase{"StackedOnAnotherPartition", makedev(253, 0), makedev(8, 1), false},
                    GuardCase{"UnknownToSysfs", makedev(0, 45), makedev(8, 0), false}),
    test::CaseName());

TEST_F(FakeSysfs, MountsOfTheSourceAreFoundByDeviceNumber) {
    // The third field is the device number and the fifth the mount point, where a space is written
    // as octal 040. The ext4 lines name "none" as their device, so only the number can match them.
    const std::string mountinfo =
        "22 1 8:1 / / rw - ext4 none rw\n"
        "30 22 8:2 / /mnt/other\\040disk rw shared:1 - ext4 none rw\n"
        "31 22 0:45 / /tmp rw - tmpfs tmpfs rw\n";
    EXPECT_EQ(MountPointsOnSource(mountinfo, makedev(8, 1), root_), std::vector<std::string>{"/"});
    // The whole disk takes in the mounts of both its partitions, and the escaped space comes back
    // decoded.
    EXPECT_EQ(MountPointsOnSource(mountinfo, makedev(8, 0), root_),
              (std::vector<std::string>{"/", "/mnt/other disk"}));
    EXPECT_TRUE(MountPointsOnSource(mountinfo, makedev(8, 16), root_).empty());
}

TEST(SourceGuardCheck, ImageFileSourcesAreAlwaysFine) {
    std::string folder = test::MakeTempDir();
    // A regular file in the very folder used as destination: writing beside an image does not
    // write into it.
    std::ofstream(folder + "/disk.img") << "image";
    EXPECT_EQ(CheckDestination(folder, folder + "/disk.img"), "");
    fs::remove_all(folder);
}

TEST(SourceGuardCheck, DestinationOnTheSourceDeviceIsRefusedBeforeWriting) {
    std::string out = test::MakeTempDir();
    struct stat info {};
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    // A block device node whose number is the destination's own device.
    std::string node = out + "/source";
    // Making a block device node needs privileges, so the test is skipped without them. The folder
    // is removed first because GTEST_SKIP returns at once.
    if (mknod(node.c_str(), S_IFBLK | 0600, info.st_dev) != 0) {
        fs::remove_all(out);
        GTEST_SKIP() << "making a device node needs root";
    }
    EXPECT_NE(CheckDestination(out, node), "");
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    test::SaveTree tree(ctx);
    tree.file(tree.root(), u"a.txt", 10, 5);
    tree.tickAll();
    // Only the name is pointed at the node; the device handle stays as it was.
    ctx.partitionName = node;
    SetDestination(ctx, out);
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Failed);
    // The node made by the test is the one entry, so the save was refused before it created a.txt.
    EXPECT_EQ(test::TreeListing(out), std::vector<std::string>{"source"});
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].caption, "Error");
    fs::remove_all(out);
}

}  // namespace
}  // namespace rekovo
