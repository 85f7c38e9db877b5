// The read-only device: a descriptor handed over is taken only when it cannot
// write, and a partition's view reads only its own range.

#include "disk/block_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "disk/fault_device.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

// Gives a test its own folder holding a 4096-byte image in which byte i is i % 251. No multiple of
// 512 inside the image is a multiple of 251, so a read that is off by whole sectors brings
// different values and fails the comparison.
class BlockDeviceFile : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::MakeTempDir();
        path_ = folder_ + "/image";
        // The stream is local to SetUp, so its destructor flushes and closes the file before a
        // test opens it.
        std::ofstream out(path_, std::ios::binary);
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(i % 251));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_, path_;
};

TEST_F(BlockDeviceFile, AdoptsOnlyAReadOnlyDescriptor) {
    for (int mode : {O_WRONLY, O_RDWR}) {
        const int fd = open(path_.c_str(), mode | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int error = 0;
        // adopt takes over the descriptor even when it refuses it, so the test must not close fd
        // itself.
        EXPECT_EQ(FileBlockDevice::adopt(fd, &error), nullptr) << mode;
        EXPECT_EQ(error, EROFS);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the refused descriptor is closed";
    }
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    int error = 0;
    std::unique_ptr<FileBlockDevice> device = FileBlockDevice::adopt(fd, &error);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->sizeBytes(), 4096u);
    uint8_t byte = 0;
    EXPECT_EQ(device->readAt(&byte, 1, 300), 0);
    EXPECT_EQ(byte, 300 % 251);
    int folderError = 0;
    // A folder opens read-only without trouble, so the access mode gives no reason to refuse it;
    // the kind of file must be checked too, and it has an error of its own.
    EXPECT_EQ(FileBlockDevice::adopt(open(folder_.c_str(), O_RDONLY | O_CLOEXEC), &folderError),
              nullptr);
    EXPECT_EQ(folderError, EISDIR);
}

TEST_F(BlockDeviceFile, AnOffsetViewReadsItsRangeAndZerosPastIt) {
    int error = 0;
    OffsetBlockDevice view(FileBlockDevice::open(path_, &error), 1000, 100);
    EXPECT_EQ(view.sizeBytes(), 100u);
    struct Case {
        uint64_t offset;
        size_t count;
        size_t inside;  // bytes that come from the image
    };
    // Ten bytes at 95 of a 100-byte view give five from the image, the first being 1095 % 251 =
    // 91, then five zeros. Offset 5000 lies past the whole image and still returns 0.
    for (const Case& c : {Case{0, 10, 10}, Case{95, 10, 5}, Case{100, 10, 0}, Case{5000, 4, 0}}) {
        // The 0xEE filling shows that the zeros past the end were written by readAt and were not
        // there before.
        std::vector<uint8_t> bytes(c.count, 0xEE);
        EXPECT_EQ(view.readAt(bytes.data(), bytes.size(), c.offset), 0);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(bytes[i], i < c.inside ? (1000 + c.offset + i) % 251 : 0)
                << c.offset << "+" << i;
    }
}

// A read-ahead hint reads nothing into memory of the caller's and changes
// nothing on the source, wherever it points.
TEST_F(BlockDeviceFile, AHintLeavesTheImageAsItWas) {
    const std::string before = test::FileMd5(path_);
    int error = 0;
    std::unique_ptr<FileBlockDevice> device = FileBlockDevice::open(path_, &error);
    ASSERT_NE(device, nullptr);
    // The hint at 4000 runs over the end of the image and the one at 2^40 lies far behind it.
    for (uint64_t offset : {uint64_t{0}, uint64_t{1000}, uint64_t{4000}, uint64_t{1} << 40})
        device->willRead(offset, 4096);
    device->willRead(0, 0);
    uint8_t byte = 0;
    EXPECT_EQ(device->readAt(&byte, 1, 1000), 0);
    EXPECT_EQ(byte, 1000 % 251);
    EXPECT_EQ(device->sizeBytes(), 4096u);
    device.reset();
    EXPECT_EQ(test::FileMd5(path_), before);
}

// What was just read is in the page cache; nothing is past the end. Some
// file systems (tmpfs) cannot tell: the device then always answers no.
TEST_F(BlockDeviceFile, TellsWhatIsInMemory) {
    int error = 0;
    std::unique_ptr<FileBlockDevice> device = FileBlockDevice::open(path_, &error);
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> bytes(4096);
    ASSERT_EQ(device->readAt(bytes.data(), bytes.size(), 0), 0);
    EXPECT_FALSE(device->inMemory(uint64_t{1} << 40, 4096));
    EXPECT_FALSE(device->inMemory(0, 0));
    iovec into{bytes.data(), bytes.size()};
    // The test asks the file system directly with a read that must not wait, so a "no" from the
    // device is accepted just where the system cannot answer.
    if (preadv2(device->descriptor(), &into, 1, 0, RWF_NOWAIT) < 0 && errno == EOPNOTSUPP) {
        EXPECT_FALSE(device->inMemory(0, 4096));
        GTEST_SKIP() << "the temporary folder's file system does not tell what is cached";
    }
    EXPECT_TRUE(device->inMemory(0, 4096));
    EXPECT_TRUE(device->inMemory(100, 8));
}

TEST(OffsetBlockDevice, PassesOnHintsWithinItsRangeOnly) {
    auto whole = std::make_unique<FaultInjectingDevice>(
        std::make_unique<MemoryDevice>(std::vector<uint8_t>(4096)), 512);
    // The view owns the device from the next line on; this pointer stays usable while the view
    // lives.
    FaultInjectingDevice* seen = whole.get();
    OffsetBlockDevice view(std::move(whole), 1000, 100);
    view.willRead(0, 10);
    view.willRead(95, 10);
    view.willRead(100, 10);
    view.willRead(5000, 4);
    // Ten bytes at 95 are cut to the five left in the view and moved to 1000 + 95 = 1095. The
    // hints at 100 and 5000 have nothing left and are dropped.
    ASSERT_EQ(seen->hints().size(), 2u);
    EXPECT_EQ(seen->hints()[0].offset, 1000u);
    EXPECT_EQ(seen->hints()[0].count, 10u);
    EXPECT_EQ(seen->hints()[1].offset, 1095u);
    EXPECT_EQ(seen->hints()[1].count, 5u);
    EXPECT_TRUE(seen->reads().empty());
}

}  // namespace
}  // namespace rekovo
