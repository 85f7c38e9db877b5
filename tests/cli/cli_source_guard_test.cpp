// A destination on the source is refused by identity, not by name: loop
// devices over the source image, a device-mapper stack, FUSE drivers that
// write to the source. Made here with real tools; needs root.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "output/save_engine.h"
#include "output/save_job.h"
#include "output/save_request.h"
#include "support/recording_frontend.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

const char* const kOnSource = "lies on the drive being recovered";
const char* const kInUse = "seems to be mounted or in use";

std::string Shell(const std::string& command) {
    std::string out;
    if (test::RunCommand(command + " 2>/dev/null", &out) != 0) return "";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out.empty() ? "ok" : out;
}

// Loop devices, mappings and mounts made by one test, undone in reverse.
class Stack {
public:
    ~Stack() {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    }
    // A loop device over `image`, "" when none could be made.
    std::string loop(const std::string& image) {
        std::string device = Shell("losetup -f --show " + test::ShellQuote(image));
        if (device.empty()) return "";
        undo_.push_back([device] { Shell("losetup -d " + device); });
        return device;
    }
    // A device-mapper device straight over `device`.
    std::string linear(const std::string& device, const std::string& name) {
        std::string sectors = Shell("blockdev --getsz " + device);
        if (sectors.empty() ||
            Shell("dmsetup create " + name + " --table '0 " + sectors + " linear " + device + " 0'")
                .empty())
            return "";
        undo_.push_back([name] { Shell("dmsetup remove " + name); });
        return "/dev/mapper/" + name;
    }
    // Runs a mount command for `point`; false when it failed.
    bool mount(const std::string& command, const std::string& point) {
        if (Shell(command).empty()) return false;
        undo_.push_back([point] { Shell("umount " + test::ShellQuote(point)); });
        return true;
    }

private:
    std::vector<std::function<void()>> undo_;
};

class SourceGuard : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
        work = test::MakeTempDir();
        point = work + "/mnt";
        fs::create_directory(point);
    }
    void TearDown() override {
        if (!work.empty()) {
            stack.reset();
            fs::remove_all(work);
        }
    }

    // A writable copy of a fixture image.
    std::string copy(const std::string& fixture) {
        std::string image = work + "/" + fixture + ".img";
        fs::copy_file(test::Decompressed(test::FixturePath(fixture + ".img.xz")), image);
        return image;
    }

    // recover SOURCE --to the mount point (or `below` it, a folder still to
    // be made) is refused with `reason`; the image and the mounted folder
    // are as they were.
    void expectRefused(const std::string& source, const std::string& image, const char* reason,
                       const std::string& below = "", const std::string& options = "") {
        // Listing the mount may make the driver write (access times), so
        // the image is compared between the listings.
        std::vector<std::string> listing = test::TreeListing(point);
        Shell("sync");
        std::string before = test::FileMd5(image);
        std::string out, err;
        EXPECT_EQ(
            test::RunCommand(test::Cli() + " recover " + test::ShellQuote(source) + " --to " +
                                 test::ShellQuote(point + below) + " " + options + " </dev/null",
                             &out, &err),
            1)
            << err;
        EXPECT_NE(err.find(reason), std::string::npos) << err;
        EXPECT_EQ(err.find("completed successfully"), std::string::npos) << err;
        // Told before the scan, in one line, not by a save that ran.
        EXPECT_EQ(err.rfind("rekovo-cli: cannot use the folder " + point + below + ": ", 0), 0u)
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        Shell("sync");
        EXPECT_EQ(test::FileMd5(image), before) << source;
        EXPECT_EQ(test::TreeListing(point), listing);
    }

    std::string work, point;
    std::unique_ptr<Stack> stack = std::make_unique<Stack>();
};

TEST_F(SourceGuard, FusefatOnALoopDeviceOverTheImage) {
    std::string image = copy("fat16-16m");
    std::string loop = stack->loop(image);
    if (loop.empty()) GTEST_SKIP() << "no loop device could be made";
    if (!stack->mount("fusefat -o rw+ " + loop + " " + test::ShellQuote(point) + " >/dev/null",
                      point))
        GTEST_SKIP() << "fusefat is not installed or FUSE is not available";
    expectRefused(image, image, kInUse);
    expectRefused(loop, image, kInUse);
}

// A folder still to be made inside the mount: refused before it is made
// (making it would already write to the source), loose and as ZIP.
TEST_F(SourceGuard, FolderToMakeInAFuseMountOfTheSourceIsNotMade) {
    std::string image = copy("fat16-16m");
    std::string loop = stack->loop(image);
    if (loop.empty()) GTEST_SKIP() << "no loop device could be made";
    if (!stack->mount("fusefat -o rw+ " + loop + " " + test::ShellQuote(point) + " >/dev/null",
                      point))
        GTEST_SKIP() << "fusefat is not installed or FUSE is not available";
    expectRefused(image, image, kInUse, "/Rescued/Today");
    expectRefused(image, image, kInUse, "/Rescued/Today", "--zip");
}

TEST_F(SourceGuard, FolderToMakeInAnNtfs3gMountOfTheSourceIsNotMade) {
    std::string image = copy("ntfs-512");
    if (!stack->mount("ntfs-3g " + test::ShellQuote(image) + " " + test::ShellQuote(point), point))
        GTEST_SKIP() << "ntfs-3g is not installed or FUSE is not available";
    expectRefused(image, image, kInUse, "/Rescued");
    expectRefused(image, image, kInUse, "/Rescued", "--zip");
}

// The source is a partition of a loop device; the destination is a file
// system on a partition of another loop device over the same image file.
TEST_F(SourceGuard, PartitionOfALoopDeviceAndAnotherLoopDeviceOverTheSameImage) {
    std::string image = work + "/disk.img";
    if (Shell("truncate -s 24M " + image +
              " && printf 'start=2048, size=16384, type=83\\n' | "
              "sfdisk -q " +
              image)
            .empty())
        GTEST_SKIP() << "sfdisk is not installed";
    std::string first = Shell("losetup -f --show -P " + test::ShellQuote(image));
    if (first.empty()) GTEST_SKIP() << "no loop device could be made";
    struct Detach {
        std::string device;
        ~Detach() { Shell("losetup -d " + device); }
    } detachFirst{first};
    // Without udev the partition may need asking for.
    const auto partition = [](const std::string& disk) {
        if (!fs::exists(disk + "p1")) Shell("partx -a " + disk);
        return fs::exists(disk + "p1") ? disk + "p1" : "";
    };
    const std::string source = partition(first);
    if (source.empty()) GTEST_SKIP() << "the loop device's partition cannot be made here";
    // Inode tables and journal made now: ext4 would otherwise fill them in
    // from a kernel thread after the mount, changing the image under the check.
    if (Shell("mkfs.ext4 -q -E lazy_itable_init=0,lazy_journal_init=0 " + source).empty())
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    std::string second = Shell("losetup -f --show -P " + test::ShellQuote(image));
    if (second.empty()) GTEST_SKIP() << "no second loop device could be made";
    Detach detachSecond{second};
    const std::string other = partition(second);
    if (other.empty()) GTEST_SKIP() << "the second loop device's partition cannot be made here";
    if (!stack->mount("mount " + other + " " + test::ShellQuote(point), point))
        GTEST_SKIP() << "ext4 cannot be mounted here";
    // Through the engine: the CLI would not recognise ext4 as a source.
    Shell("sync");
    const std::string before = test::FileMd5(image);
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    test::SaveTree tree(ctx);
    tree.file(tree.root(), u"a.txt", 10, 5);
    tree.tickAll();
    ctx.partitionName = source;
    SetDestination(ctx, point);
    EXPECT_EQ(RunSaveJob(ctx), SaveResult::Failed);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages[0].text.find(kOnSource), std::string::npos) << ui.messages[0].text;
    EXPECT_FALSE(fs::exists(point + "/a.txt"));
    EXPECT_NE(DestinationRefusal(point + "/new", source), "");
    EXPECT_NE(DestinationRefusal(point, other), "");
    EXPECT_NE(DestinationRefusal(point, image), "");
    Shell("sync");
    EXPECT_EQ(test::FileMd5(image), before);
}

TEST_F(SourceGuard, Ntfs3gOnTheImageFile) {
    std::string image = copy("ntfs-512");
    if (!stack->mount("ntfs-3g " + test::ShellQuote(image) + " " + test::ShellQuote(point), point))
        GTEST_SKIP() << "ntfs-3g is not installed or FUSE is not available";
    expectRefused(image, image, kInUse);
}

TEST_F(SourceGuard, Ntfs3gOnALoopDeviceOverTheImage) {
    std::string image = copy("ntfs-512");
    std::string loop = stack->loop(image);
    if (loop.empty()) GTEST_SKIP() << "no loop device could be made";
    if (!stack->mount("ntfs-3g " + loop + " " + test::ShellQuote(point), point))
        GTEST_SKIP() << "ntfs-3g is not installed or FUSE is not available";
    expectRefused(image, image, kOnSource);
    expectRefused(loop, image, kOnSource);
    // A second loop device over the same image is the same source.
    std::string second = stack->loop(image);
    if (!second.empty()) expectRefused(second, image, kOnSource);
}

TEST_F(SourceGuard, DestinationBesideTheImageIsFine) {
    std::string image = copy("fat16-16m");
    std::string out, err;
    EXPECT_EQ(test::RunCommand(test::Cli() + " recover " + test::ShellQuote(image) + " --to " +
                                   test::ShellQuote(point) + " </dev/null",
                               &out, &err),
              0)
        << err;
}

// The kernel mounts only its own file systems here, so these use an ext4
// image as the source and the save engine directly: what is checked is
// where the destination's file system lives, not what the source holds.
class KernelMounts : public SourceGuard {
protected:
    std::string ext4Image() {
        std::string image = work + "/ext4.img";
        if (Shell("truncate -s 8M " + image + " && mkfs.ext4 -q " + image).empty()) return "";
        return image;
    }
    void expectEngineRefuses(const std::string& source, const std::string& image) {
        Shell("sync");
        std::string before = test::FileMd5(image);
        RecoveryContext ctx;
        RecordingFrontend ui;
        ctx.frontend = &ui;
        test::SaveTree tree(ctx);
        tree.file(tree.root(), u"a.txt", 10, 5);
        tree.tickAll();
        ctx.partitionName = source;
        SetDestination(ctx, point);
        EXPECT_EQ(RunSaveJob(ctx), SaveResult::Failed) << source;
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_NE(ui.messages[0].text.find(kOnSource), std::string::npos);
        EXPECT_FALSE(fs::exists(point + "/a.txt"));
        Shell("sync");
        EXPECT_EQ(test::FileMd5(image), before);
    }
};

TEST_F(KernelMounts, LoopMountOfTheImage) {
    std::string image = ext4Image();
    if (image.empty()) GTEST_SKIP() << "mkfs.ext4 is not installed";
    std::string loop = stack->loop(image);
    if (loop.empty()) GTEST_SKIP() << "no loop device could be made";
    if (!stack->mount("mount " + loop + " " + test::ShellQuote(point), point))
        GTEST_SKIP() << "ext4 cannot be mounted here";
    expectEngineRefuses(image, image);
    expectEngineRefuses(loop, image);
}

TEST_F(KernelMounts, DeviceMapperOverALoopDevice) {
    std::string image = ext4Image();
    if (image.empty()) GTEST_SKIP() << "mkfs.ext4 is not installed";
    std::string loop = stack->loop(image);
    if (loop.empty()) GTEST_SKIP() << "no loop device could be made";
    std::string mapped = stack->linear(loop, "rekovo-test-" + std::to_string(getpid()));
    if (mapped.empty()) GTEST_SKIP() << "device mapper is not available";
    if (!stack->mount("mount " + mapped + " " + test::ShellQuote(point), point))
        GTEST_SKIP() << "ext4 cannot be mounted here";
    expectEngineRefuses(image, image);
    expectEngineRefuses(loop, image);
}

}  // namespace
}  // namespace rekovo
