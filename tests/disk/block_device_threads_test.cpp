// Reads of one device from several threads at once, as the NTFS scan's
// workers make them: every read gets its own bytes, and a read that meets
// the end of a source that shrank brings the size up to date while others
// read it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "disk/block_device.h"
#include "disk/fault_device.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

constexpr size_t kImageBytes = 1 << 20;
constexpr size_t kReadBytes = 4096;
constexpr int kThreads = 6;
constexpr int kReadsPerThread = 200;

uint8_t ByteAt(uint64_t offset) {
    return static_cast<uint8_t>(offset * 7 % 251);
}

class DeviceThreads : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::MakeTempDir();
        path_ = folder_ + "/image";
        std::ofstream out(path_, std::ios::binary);
        for (size_t i = 0; i < kImageBytes; ++i) out.put(static_cast<char>(ByteAt(i)));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Each thread reads its own offsets, some across the end of `limit`
    // bytes; false in `sound` when a read is wrong.
    static void ReadSideBySide(BlockDevice& device, uint64_t limit, std::atomic<bool>& sound) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&device, limit, t, &sound] {
                std::vector<uint8_t> bytes(kReadBytes);
                for (int i = 0; i < kReadsPerThread; ++i) {
                    const uint64_t offset = (uint64_t{static_cast<unsigned>(t)} * 977 + i * 4099) %
                                            (kImageBytes + 8192);
                    if (device.readAt(bytes.data(), bytes.size(), offset) != 0) sound = false;
                    for (size_t k = 0; k < bytes.size(); ++k)
                        if (bytes[k] != (offset + k < limit ? ByteAt(offset + k) : 0))
                            sound = false;
                    if (device.sizeBytes() > kImageBytes) sound = false;
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }

    std::string folder_, path_;
};

TEST_F(DeviceThreads, ReadsFromSeveralThreadsEachGetTheirOwnBytes) {
    int error = 0;
    std::unique_ptr<FileBlockDevice> device = FileBlockDevice::open(path_, &error);
    ASSERT_NE(device, nullptr);
    std::atomic<bool> sound = true;
    ReadSideBySide(*device, kImageBytes, sound);
    EXPECT_TRUE(sound);
}

TEST_F(DeviceThreads, AShrunkSourceIsSeenByEveryThreadAsItsNewSize) {
    int error = 0;
    std::unique_ptr<FileBlockDevice> device = FileBlockDevice::open(path_, &error);
    ASSERT_NE(device, nullptr);
    constexpr uint64_t kShrunk = kImageBytes / 2 + 100;
    ASSERT_EQ(truncate(path_.c_str(), kShrunk), 0);
    std::atomic<bool> sound = true;
    ReadSideBySide(*device, kShrunk, sound);
    EXPECT_TRUE(sound);
    EXPECT_EQ(device->sizeBytes(), kShrunk);
}

TEST_F(DeviceThreads, AFaultingDeviceCountsAndFailsTheReadsOfEveryThread) {
    int error = 0;
    FaultInjectingDevice device(FileBlockDevice::open(path_, &error), 512);
    device.failSector(3, EIO);
    std::atomic<int> failed = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            uint8_t bytes[1024];
            for (uint64_t sector = 0; sector < 8; ++sector)
                if (device.readAt(bytes, sizeof bytes, sector * 512) == EIO) ++failed;
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Reads of sectors 2-3 and 3-4 touch the failing one.
    EXPECT_EQ(failed, 2 * kThreads);
    EXPECT_EQ(device.reads().size(), size_t{8} * kThreads);
}

}  // namespace
}  // namespace rekovo
