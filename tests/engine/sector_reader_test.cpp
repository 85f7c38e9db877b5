/*
 * Checks how ReadSectors gets a block from a device that fails in chosen sectors, how OpenDevice
 * accepts or refuses a path, and how errno values are sorted into classes. The fault tests plant
 * errors in an in-memory disk, read through the shared context, then compare the return value and
 * buffer with what the device, the pause hook and the frontend recorded. Errors must be planted
 * before the read, since ReadSectors meets them while it runs. The tests of OpenDevice and of
 * truncation use real paths instead, because the file descriptor and file size matter there.
 */
#include "engine/sector_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "disk/fault_device.h"
#include "engine/context/recovery_context.h"
#include "support/case_name.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

constexpr uint32_t kSector = 512;

// Sector s of the test disk holds the byte (s + 1) everywhere.
std::vector<uint8_t> PatternDisk(size_t sectors) {
    std::vector<uint8_t> bytes(sectors * kSector);
    // Disks here have at most 64 sectors, so the values run from 1 to 64: they fit a byte and are
    // never zero, which lets a zero in a buffer mean that nothing was read there.
    for (size_t s = 0; s < sectors; ++s)
        std::memset(&bytes[s * kSector], static_cast<int>(s + 1), kSector);
    return bytes;
}

// The context points to ui and its pause hook captures this, so a Fixture must stay where it was
// built: a copy or move would leave both referring to the old object. ui is declared before ctx
// and so outlives it.
struct Fixture {
    RecordingFrontend ui;
    RecoveryContext ctx;
    // Not owned: ctx.deviceHandle owns the device, and this pointer is good only as long as the
    // handle keeps it.
    FaultInjectingDevice* device = nullptr;
    std::vector<unsigned> pauses;

    Fixture() {
        ctx.frontend = &ui;
        ctx.volume.bytesPerSector = kSector;
        ctx.keepRunning = 1;
        // Records the requested wait instead of sleeping, so busy cases run at once and their
        // pauses can be counted.
        ctx.pause = [this](unsigned ms) { pauses.push_back(ms); };
        auto fault = std::make_unique<FaultInjectingDevice>(
            std::make_unique<MemoryDevice>(PatternDisk(64)), kSector);
        // Taken before the move below, after which fault is empty.
        device = fault.get();
        ctx.deviceHandle = std::move(fault);
    }
};

struct FallbackCase {
    const char* name;
    // At least one fault must lie in sectors 8 to 15, or the whole-block read succeeds and the
    // fallback under test never starts.
    std::vector<std::pair<uint64_t, int>> faults;  // sector, errno
    std::vector<uint64_t> zeroSectors;             // within the 8-sector block read at 8
    size_t expectedPauses;
};

class ReadSectorsFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(ReadSectorsFallback, ToleratedErrorsLeaveZerosAndShowNothing) {
    const FallbackCase& c = GetParam();
    Fixture f;
    for (auto [sector, error] : c.faults) f.device->failSector(sector, error);
    std::vector<uint8_t> buffer(8 * kSector, 0xCC);  // unread sectors must not keep old bytes
    EXPECT_EQ(ReadSectors(f.ctx, buffer.data(), buffer.size(), 8), 1);
    for (uint64_t s = 0; s < 8; ++s) {
        bool zero = std::find(c.zeroSectors.begin(), c.zeroSectors.end(), s) != c.zeroSectors.end();
        // Index s in the buffer is disk sector 8 + s, whose pattern byte is one higher: s = 3 is
        // sector 11 and holds 12.
        uint8_t expected = zero ? 0 : static_cast<uint8_t>(8 + s + 1);
        EXPECT_EQ(buffer[s * kSector], expected) << "sector " << s;
        // The last byte is checked as well as the first, so a sector only partly filled or partly
        // cleared shows up.
        EXPECT_EQ(buffer[s * kSector + kSector - 1], expected) << "sector " << s;
    }
    EXPECT_TRUE(f.ui.messages.empty());
    EXPECT_EQ(f.pauses.size(), c.expectedPauses);
    for (unsigned ms : f.pauses) EXPECT_EQ(ms, 500u);
    // One whole-block read, then one read per sector from the block's start.
    ASSERT_EQ(f.device->reads().size(), 9u);
    EXPECT_EQ(f.device->reads()[0].count, 8 * kSector);
    for (size_t i = 1; i < 9; ++i) {
        EXPECT_EQ(f.device->reads()[i].offset, (8 + i - 1) * kSector);
        EXPECT_EQ(f.device->reads()[i].count, kSector);
    }
}

// Zero sectors are counted from the block's start, so a fault at 10 gives 2. TimeoutOnce pauses
// twice: the whole-block error causes one before sector 8, and the failure of 12 causes one before
// 13. With all eight busy the pauses come before 8 to 15, and the error of 15 adds none because no
// read follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSectorsFallback,
    testing::Values(FallbackCase{"CrcInThirdSector", {{10, EIO}}, {2}, 0},
                    FallbackCase{"TwoMediaErrors", {{8, EIO}, {15, EIO}}, {0, 7}, 0},
                    // A busy device pauses before every sector read that follows a busy one,
                    // the first pass included (it judges the whole-block error).
                    FallbackCase{"BusyEverySector",
                                 {{8, EBUSY},
                                  {9, EBUSY},
                                  {10, EBUSY},
                                  {11, EBUSY},
                                  {12, EBUSY},
                                  {13, EBUSY},
                                  {14, EBUSY},
                                  {15, EBUSY}},
                                 {0, 1, 2, 3, 4, 5, 6, 7},
                                 8},
                    FallbackCase{"TimeoutOnce", {{12, ETIMEDOUT}}, {4}, 2}),
    test::CaseName());

// The failing sector is the second of the block, yet the whole-block read already reports it, so
// one read is recorded. The message reaches the frontend before the exception leaves ReadSectors.
TEST(ReadSectors, FatalErrorOnWholeBlockAbortsWithoutSingleSectorReads) {
    Fixture f;
    f.device->failSector(9, EACCES);
    std::vector<uint8_t> buffer(8 * kSector, 0);
    EXPECT_THROW(ReadSectors(f.ctx, buffer.data(), buffer.size(), 8), AbortException);
    EXPECT_EQ(f.device->reads().size(), 1u);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, std::strerror(EACCES));
    EXPECT_EQ(f.ui.messages[0].caption, "Error");
    EXPECT_EQ(f.ui.messages[0].icon, Icon::Error);
}

TEST(ReadSectors, FatalErrorDuringFallbackAborts) {
    Fixture f;
    // This tolerated error lets the fallback start; only the single read of sector 11 then meets
    // the fatal one.
    f.device->failSector(8, EIO);
    f.device->failSector(11, ENXIO);
    std::vector<uint8_t> buffer(8 * kSector, 0);
    EXPECT_THROW(ReadSectors(f.ctx, buffer.data(), buffer.size(), 8), AbortException);
    // Sectors 8..11 were tried one by one; the error of 11 ends it before 12.
    EXPECT_EQ(f.device->reads().size(), 5u);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, std::strerror(ENXIO));
}

// Sector 15 is the last of the block, so no later pass is left to judge its error: it has to be
// judged after the loop's final read too.
TEST(ReadSectors, FatalErrorOnLastSectorAborts) {
    Fixture f;
    f.device->failSector(15, EINVAL);
    std::vector<uint8_t> buffer(8 * kSector, 0);
    f.device->failSector(8, EIO);
    EXPECT_THROW(ReadSectors(f.ctx, buffer.data(), buffer.size(), 8), AbortException);
    EXPECT_EQ(f.ui.messages.size(), 1u);
}

TEST(ReadSectors, StopDuringFallbackReturnsZero) {
    Fixture f;
    f.device->failRange(8, 8, EBUSY);
    int pausesBeforeStop = 3;
    // The third pause clears the flag, but the sector read after that pause still happens. Sectors
    // 8, 9 and 10 are therefore tried, and the stop is seen before 11.
    f.ctx.pause = [&](unsigned) {
        if (--pausesBeforeStop == 0) f.ctx.keepRunning = 0;
    };
    std::vector<uint8_t> buffer(8 * kSector, 0xCC);
    EXPECT_EQ(ReadSectors(f.ctx, buffer.data(), buffer.size(), 8), 0);
    // Whole block, then sectors until the stop is seen at the next pass; what
    // was not read is zero.
    EXPECT_EQ(f.device->reads().size(), 1u + 3u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()));
    EXPECT_TRUE(f.ui.messages.empty());
}

TEST(ReadSectors, ZeroByteCountReturnsAtOnce) {
    Fixture f;
    // If sector 0 were read after all, this fatal error would show a message and throw.
    f.device->failSector(0, EACCES);
    uint8_t unused = 0;
    EXPECT_EQ(ReadSectors(f.ctx, &unused, 0, 0), 1);
    EXPECT_TRUE(f.ui.messages.empty());
}

TEST(ReadSectors, SuccessfulBlockIsOneRead) {
    Fixture f;
    // 128 * 512 / 4 is 16384 bytes, or 32 sectors. Starting at 3 they end at sector 34, well
    // inside the disk of 64.
    std::vector<uint8_t> buffer(128 * kSector / 4, 0);
    EXPECT_EQ(ReadSectors(f.ctx, buffer.data(), buffer.size(), 3), 1);
    EXPECT_EQ(f.device->reads().size(), 1u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(f.device->reads()[0].offset, 3u * kSector);
}

TEST(OpenDevice, FailureShowsTheSearchHint) {
    RecordingFrontend ui;
    RecoveryContext ctx;
    ctx.frontend = &ui;
    ctx.partitionName = "/nonexistent/rekovo/disk.img";
    EXPECT_FALSE(OpenDevice(ctx));
    EXPECT_FALSE(ctx.deviceHandle);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Failed to open drive.\nPlease use \"Search lost partitions\" option.");
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
}

// On Linux a read-only open() of a directory succeeds, so a successful open alone must not count
// as a usable device.
TEST(OpenDevice, DirectoryIsRefused) {
    RecordingFrontend ui;
    RecoveryContext ctx;
    ctx.frontend = &ui;
    ctx.partitionName = test::MakeTempDir();
    EXPECT_FALSE(OpenDevice(ctx));
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST(OpenDevice, ImageIsOpenedReadOnlyAndLeftUnchanged) {
    std::string folder = test::MakeTempDir();
    std::string path = folder + "/disk.img";
    std::vector<uint8_t> bytes = PatternDisk(32);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is hashed and opened.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::string before = test::FileMd5(path);

    RecoveryContext ctx;
    ctx.partitionName = path;
    ctx.volume.bytesPerSector = kSector;
    ctx.keepRunning = 1;
    ASSERT_TRUE(OpenDevice(ctx));
    auto* device = dynamic_cast<FileBlockDevice*>(ctx.deviceHandle.get());
    ASSERT_NE(device, nullptr);
    int mode = fcntl(device->descriptor(), F_GETFL);
    // F_GETFL also returns status flags, so the access mode has to be masked out before comparing.
    EXPECT_EQ(mode & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(write(device->descriptor(), "x", 1), -1);

    std::vector<uint8_t> buffer(4 * kSector, 0);
    // Sectors 30 to 33 are asked of an image of 32, so the first two come from the file and the
    // read still returns 1.
    EXPECT_EQ(ReadSectors(ctx, buffer.data(), buffer.size(), 30), 1);
    EXPECT_EQ(buffer[0], 31);
    EXPECT_EQ(buffer[2 * kSector], 0);  // past the end of the image: zeros
    CloseDevice(ctx);
    EXPECT_FALSE(ctx.deviceHandle);
    EXPECT_EQ(test::FileMd5(path), before);
}

// An image cut shorter after it was opened (by another program, mid-save):
// what lay past its new end is listed as unreadable, not taken for zeros
// that were read.
TEST(ReadSectors, ImageTruncatedAfterOpeningListsTheLostBytes) {
    std::string folder = test::MakeTempDir();
    std::string path = folder + "/disk.img";
    std::vector<uint8_t> bytes = PatternDisk(32);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    RecordingFrontend ui;
    RecoveryContext ctx;
    ctx.frontend = &ui;
    ctx.partitionName = path;
    ctx.volume.bytesPerSector = kSector;
    ctx.keepRunning = 1;
    ASSERT_TRUE(OpenDevice(ctx));
    // The open descriptor refers to the same file, so the device sees the new length of 10340
    // bytes: sectors 0 to 19 and 100 bytes of sector 20.
    ASSERT_EQ(truncate(path.c_str(), 20 * kSector + 100), 0);

    std::vector<uint8_t> buffer(8 * kSector, 0xEE);
    EXPECT_EQ(ReadSectors(ctx, buffer.data(), buffer.size(), 16), 1);
    EXPECT_EQ(buffer[4 * kSector], 21);  // the 100 bytes left of sector 20
    EXPECT_EQ(buffer[4 * kSector + 100], 0);
    // The range counts from the start of the buffer, not of the disk. Sectors 16 to 19 and 100
    // bytes are present, 2148 in all, which leaves 4096 - 2148 = 1948 bytes listed.
    EXPECT_EQ(UnreadableBytesIn(ctx, 0, buffer.size()), 4 * kSector - 100);
    EXPECT_EQ(UnreadableBytesIn(ctx, 0, 4 * kSector + 100), 0u);
    EXPECT_EQ(ctx.deviceHandle->sizeBytes(), 20 * kSector + 100);
    EXPECT_TRUE(ui.messages.empty());
    CloseDevice(ctx);
    std::filesystem::remove_all(folder);
}

// The classes decide what the fallback does: Tolerated goes on to the next sector, Busy pauses 500
// ms first, and Fatal shows the message and throws.
TEST(ClassifyReadError, MapsErrnoToHandling) {
    EXPECT_EQ(ClassifyReadError(0), ReadErrorClass::Tolerated);
    EXPECT_EQ(ClassifyReadError(EIO), ReadErrorClass::Tolerated);
    EXPECT_EQ(ClassifyReadError(EAGAIN), ReadErrorClass::Busy);
    EXPECT_EQ(ClassifyReadError(EBUSY), ReadErrorClass::Busy);
    EXPECT_EQ(ClassifyReadError(ETIMEDOUT), ReadErrorClass::Busy);
    EXPECT_EQ(ClassifyReadError(EACCES), ReadErrorClass::Fatal);
    EXPECT_EQ(ClassifyReadError(EINVAL), ReadErrorClass::Fatal);
    EXPECT_TRUE(IsDriverInstalled());
}

}  // namespace
}  // namespace rekovo
