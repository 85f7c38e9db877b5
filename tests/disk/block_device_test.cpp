// The read-only device: a descriptor handed over is taken only when it cannot
// write, and a partition's view reads only its own range.

#include "disk/block_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/test_paths.h"

namespace rekovo {
namespace {

class BlockDeviceFile : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::MakeTempDir();
        path_ = folder_ + "/image";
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
    for (const Case& c : {Case{0, 10, 10}, Case{95, 10, 5}, Case{100, 10, 0}, Case{5000, 4, 0}}) {
        std::vector<uint8_t> bytes(c.count, 0xEE);
        EXPECT_EQ(view.readAt(bytes.data(), bytes.size(), c.offset), 0);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(bytes[i], i < c.inside ? (1000 + c.offset + i) % 251 : 0)
                << c.offset << "+" << i;
    }
}

}  // namespace
}  // namespace rekovo
