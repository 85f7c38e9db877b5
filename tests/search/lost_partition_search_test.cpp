/*
 * Runs the search for lost partitions over a fixture image and over small disks in memory, and
 * checks which bytes FatStartKind takes as the start of a FAT. FixtureDisk and MemoryDisk prepare
 * a context with a device, a recording frontend and keepRunning set before SearchLostDrives is
 * called. The search fills ctx.foundDrives, which the fixture tests turn into text lines and
 * compare with a table of expected drives. Runs that are stopped or end on a read error must still
 * list the leading part of that table.
 */
#include "search/lost_partition_search.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "disk/fault_device.h"
#include "engine/context/recovery_context.h"
#include "search/logical_drives.h"
#include "support/case_name.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"
#include "support/volume_builders.h"

namespace rekovo {
namespace {

// ---------------------------------------------------------------- FAT start

struct MarkerCase {
    std::string name;
    std::vector<uint8_t> start;
    uint8_t kind;
};

class FatStartKindTest : public testing::TestWithParam<MarkerCase> {};

TEST_P(FatStartKindTest, Recognises) {
    std::vector<uint8_t> sector(512, 0);
    // The marks cover only the first bytes and the rest of the sector stays zero; the "Zeros" case
    // copies nothing at all.
    std::copy(GetParam().start.begin(), GetParam().start.end(), sector.begin());
    EXPECT_EQ(FatStartKind(sector), GetParam().kind);
}

// Byte 3 tells the two kinds apart: 0xFF gives 1, 0x0F gives 2 if entry 1 is also an end mark. Of
// that entry only the low 28 bits count, so a last byte of 0x5F passes and 0x0E does not.
INSTANTIATE_TEST_SUITE_P(
    Search, FatStartKindTest,
    testing::Values(
        MarkerCase{"Fat16", {0xF8, 0xFF, 0xFF, 0xFF}, 1},
        MarkerCase{"Fat32AllBitsSet", {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}, 2},
        // mkfs.fat leaves the reserved top bits of entry 1 clear.
        MarkerCase{"Fat32ReservedBitsClear", {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, 2},
        MarkerCase{"Fat32ReservedBitsMixed", {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x5F}, 2},
        MarkerCase{"Fat32EntryNotEndOfChain", {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0E}, 0},
        MarkerCase{"Fat32LowByteNotFull", {0xF8, 0xFF, 0xFF, 0x0F, 0xFE, 0xFF, 0xFF, 0x0F}, 0},
        MarkerCase{"OtherMedia", {0xF0, 0xFF, 0xFF, 0xFF}, 0}, MarkerCase{"Zeros", {}, 0}),
    test::CaseName());

// The marks are read through the field reader: bytes that end inside a
// mark, or before the FAT32 entry's last byte, start no table.
TEST(FatStartKind, ShortBytesStartNoTable) {
    const std::vector<uint8_t> fat16 = {0xF8, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> fat32 = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
    EXPECT_EQ(FatStartKind(fat16), 1);
    EXPECT_EQ(FatStartKind(std::span(fat16).first(3)), 0);
    EXPECT_EQ(FatStartKind(fat32), 2);
    // Seven bytes still hold the whole first entry, but entry 1 lacks its top byte, so the result
    // is 0 and not a guess at FAT16.
    EXPECT_EQ(FatStartKind(std::span(fat32).first(7)), 0);
    EXPECT_EQ(FatStartKind({}), 0);
}

// ---------------------------------------------------------------- the disk fixture

struct ExpectedDrive {
    std::string line;  // number, name, file system, start, size, serial
    uint64_t start;
};

std::vector<ExpectedDrive> ExpectedDrives() {
    std::ifstream in(test::FixturePath("disk-lost.drives.tsv"));
    std::vector<ExpectedDrive> drives;
    std::string line;
    // The first line holds the column headings and is dropped.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string number, name, kind, start;
        std::getline(fields, number, '\t');
        std::getline(fields, name, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, start, '\t');
        // The whole line is kept for comparing with listed(), so the column order of the table and
        // of listed() must stay the same. A start that is not a number makes stoull throw.
        drives.push_back({line, std::stoull(start)});
    }
    return drives;
}

// The fixture disk, whole, through a device that can fail chosen sectors.
struct FixtureDisk {
    RecoveryContext ctx;
    RecordingFrontend ui;
    FaultInjectingDevice* device = nullptr;

    FixtureDisk() {
        int error = 0;
        auto file = FileBlockDevice::open(test::Decompressed(test::FixturePath("disk-lost.img.xz")),
                                          &error);
        auto faulty = std::make_unique<FaultInjectingDevice>(std::move(file), 512);
        // The raw pointer is taken before the context becomes the owner, so that tests can still
        // inject faults and read the log. It is valid only while ctx.deviceHandle holds this
        // device.
        device = faulty.get();
        ctx.deviceHandle = std::move(faulty);
        ctx.frontend = &ui;
        ctx.volume.bytesPerSector = 512;
        ctx.volume.totalSectors = device->sizeBytes() / 512;
        ctx.keepRunning = 1;
    }

    std::vector<std::string> listed() const {
        std::vector<std::string> lines;
        // Record i is paired with ctx.foundDrives[i] for its start sector, which relies on both
        // lists having the same order and length.
        std::vector<LogicalDriveRecord> records = ListFoundDrives(ctx);
        for (size_t i = 0; i < records.size(); ++i) {
            const LogicalDriveRecord& r = records[i];
            lines.push_back(std::to_string(i) + "\t" + r.name + "\t" + r.fileSystem + "\t" +
                            std::to_string(ctx.foundDrives[i].partitionStartLba) + "\t" +
                            r.sizeText + "\t" + r.serial);
        }
        return lines;
    }
};

std::vector<std::string> Lines(const std::vector<ExpectedDrive>& drives) {
    std::vector<std::string> lines;
    for (const ExpectedDrive& d : drives) lines.push_back(d.line);
    return lines;
}

TEST(SearchLostDrives, ListsWhatTheDiskHolds) {
    FixtureDisk disk;
    // The 77 sectors left over make the last block a short one, which the block-reading test below
    // depends on.
    ASSERT_EQ(disk.ctx.volume.totalSectors % kSearchBlockSectors, 77u);
    EXPECT_EQ(SearchLostDrives(disk.ctx, kMediaRemovable), OperationOutcome::Completed);
    EXPECT_EQ(disk.listed(), Lines(ExpectedDrives()));
    for (const VolumeInfo& v : disk.ctx.foundDrives) EXPECT_EQ(v.foundTag, kMediaRemovable);
    EXPECT_TRUE(disk.ctx.fatStartMarkers.empty());
    EXPECT_TRUE(disk.ui.messages.empty());
}

TEST(SearchLostDrives, ReadsInBlocksToTheLastSector) {
    FixtureDisk disk;
    SearchLostDrives(disk.ctx, kMediaFixed);
    const uint64_t total = disk.ctx.volume.totalSectors;
    // One progress call per block, rounded up for the short last one: with blocks of 128, a disk
    // of 205 sectors would give (205 + 127) / 128 = 2 calls.
    ASSERT_EQ(disk.ui.progressCalls.size(),
              (total + kSearchBlockSectors - 1) / kSearchBlockSectors);
    EXPECT_EQ(disk.ui.progressCalls.front(), std::make_pair(128u, static_cast<uint32_t>(total)));
    EXPECT_EQ(disk.ui.progressCalls.back(),
              std::make_pair(static_cast<uint32_t>(total), static_cast<uint32_t>(total)));
    // The last logged read must end exactly at the disk's end: 77 sectors, or 39424 bytes, and
    // nothing beyond.
    const auto& last = disk.device->reads().back();
    EXPECT_EQ(last.offset + last.count, total * 512);
    EXPECT_EQ(last.count, 77u * 512);
}

// A frontend that asks the search to stop once `stopAt` sectors are read.
class StoppingFrontend : public RecordingFrontend {
public:
    StoppingFrontend(RecoveryContext& ctx, uint32_t stopAt) : ctx_(ctx), stopAt_(stopAt) {}
    void progress(uint32_t done, uint32_t total) override {
        RecordingFrontend::progress(done, total);
        // Progress moves in whole blocks and may step over stopAt_, hence >= and not ==: with
        // blocks of 128, a stop at 1000 takes effect at 1024.
        if (done >= stopAt_) ctx_.keepRunning = 0;
    }

private:
    // The same context the search runs on, held by reference; a copy would leave the search's
    // keepRunning untouched.
    RecoveryContext& ctx_;
    uint32_t stopAt_;
};

struct CutCase {
    std::string name;
    uint32_t stopAt;  // stop, or fail with an untolerated error, at this sector
    // In the 175000 case the NTFS start at 172032 has already been passed, yet the count stays 3,
    // because the backup at the volume's end has not been reached.
    size_t listed;    // how many of the expected drives lie before it
};

class SearchCutShortTest : public testing::TestWithParam<CutCase> {};

TEST_P(SearchCutShortTest, StopConfirmsWhatWasRead) {
    FixtureDisk disk;
    StoppingFrontend ui(disk.ctx, GetParam().stopAt);
    // Replaces the frontend set by FixtureDisk, so progress is recorded in this ui and not in
    // disk.ui.
    disk.ctx.frontend = &ui;
    EXPECT_EQ(SearchLostDrives(disk.ctx, kMediaFixed), OperationOutcome::Stopped);
    EXPECT_TRUE(disk.ctx.searchStopped);
    std::vector<std::string> expected = Lines(ExpectedDrives());
    // The table is in disk order, so cutting it to the first entries leaves the drives found
    // before the stop.
    expected.resize(GetParam().listed);
    EXPECT_EQ(disk.listed(), expected);
    // The stop must take effect within one block of the requested sector.
    EXPECT_LE(ui.progressCalls.back().first, GetParam().stopAt + kSearchBlockSectors);
}

TEST_P(SearchCutShortTest, ReadErrorConfirmsWhatWasRead) {
    FixtureDisk disk;
    // EINVAL ends the search with one message, while EIO, used further down, is read over as
    // zeros. An error is not a user stop, so searchStopped stays false.
    disk.device->failSector(GetParam().stopAt, EINVAL);
    EXPECT_EQ(SearchLostDrives(disk.ctx, kMediaFixed), OperationOutcome::EndedByError);
    EXPECT_FALSE(disk.ctx.searchStopped);
    std::vector<std::string> expected = Lines(ExpectedDrives());
    expected.resize(GetParam().listed);
    EXPECT_EQ(disk.listed(), expected);
    ASSERT_EQ(disk.ui.messages.size(), 1u);
    EXPECT_EQ(disk.ui.messages[0].caption, "Error");
}

// FAT16 at 2048, FAT32 at 20480 (its tables from 20512), FAT32 at 90112, NTFS
// at 172032 with its backup at its end.
INSTANTIATE_TEST_SUITE_P(Search, SearchCutShortTest,
                         testing::Values(CutCase{"BeforeAnyDrive", 1000, 0},
                                         CutCase{"AfterFat16", 20000, 1},
                                         CutCase{"AfterFat32", 80000, 2},
                                         CutCase{"BeforeNtfsBackup", 175000, 3}),
                         test::CaseName());

TEST(SearchLostDrives, ToleratedErrorsReadAsZeros) {
    FixtureDisk disk;
    // The first sector of the second FAT32 volume cannot be read; its backup
    // and tables still carry it, at its own start.
    disk.device->failSector(90112, EIO);
    EXPECT_EQ(SearchLostDrives(disk.ctx, kMediaFixed), OperationOutcome::Completed);
    EXPECT_EQ(disk.listed(), Lines(ExpectedDrives()));
    EXPECT_TRUE(disk.ui.messages.empty());
}

TEST(SearchLostDrives, FreesThePreviousList) {
    FixtureDisk disk;
    disk.ctx.foundDrives.resize(3);
    // The first drive of the fixture starts at sector 2048, so a search of 100 sectors finds
    // nothing and an empty list proves that the three old entries went.
    disk.ctx.volume.totalSectors = 100;
    SearchLostDrives(disk.ctx, kMediaFixed);
    EXPECT_TRUE(disk.ctx.foundDrives.empty());
    disk.ctx.foundDrives.resize(2);
    FreeFoundDrives(disk.ctx);
    EXPECT_TRUE(disk.ctx.foundDrives.empty());
}

TEST(SearchLostDrives, ProgressKeepsItsRatioPast32Bits) {
    FixtureDisk disk;
    // 2^33 sectors do not fit the 32-bit progress arguments. Both numbers are divided by 4: the
    // total becomes 2^31 and the first 128 sectors become 32.
    disk.ctx.volume.totalSectors = uint64_t{1} << 33;
    // A stop at 0 is met by the first progress call, so the search ends after one block and never
    // nears the claimed size.
    StoppingFrontend ui(disk.ctx, 0);
    disk.ctx.frontend = &ui;
    SearchLostDrives(disk.ctx, kMediaFixed);
    ASSERT_EQ(ui.progressCalls.size(), 1u);
    EXPECT_EQ(ui.progressCalls[0], std::make_pair(32u, 1u << 31));
}

// ---------------------------------------------------------------- damaged FAT32 copies

// A small disk in memory holding the sectors a test puts there.
struct MemoryDisk {
    RecoveryContext ctx;
    RecordingFrontend ui;
    MemoryDevice* disk;

    explicit MemoryDisk(size_t sectors) {
        auto memory = std::make_unique<MemoryDevice>(std::vector<uint8_t>(sectors * 512, 0));
        disk = memory.get();
        ctx.deviceHandle = std::move(memory);
        ctx.frontend = &ui;
        ctx.volume.bytesPerSector = 512;
        ctx.volume.totalSectors = sectors;
        ctx.keepRunning = 1;
    }
    // The caller must keep lba * 512 plus the length of the bytes within the disk's size.
    void put(uint64_t lba, const std::vector<uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(),
                  disk->bytes().begin() + static_cast<std::ptrdiff_t>(lba * 512));
    }
    void fat32Start(uint64_t lba) { put(lba, {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}); }
};

// A FAT32 boot-sector copy near the disk's start whose tables lie where a
// start 6 sectors earlier would put them: the start cannot move below 0.
TEST(SearchLostDrives, CopyNearTheDiskStartIsNotMovedBelowIt) {
    MemoryDisk d(256);
    test::FatBootFields f = test::Fat32Fields();
    d.put(3, test::FatBootSector(f));
    // Moving the copy at sector 3 back by 6 would give -3, which as an unsigned sector number
    // wraps to a huge value; the check below catches that.
    d.fat32Start(3 + f.reservedSectors - 6);
    SearchLostDrives(d.ctx, kMediaFixed);
    for (const VolumeInfo& v : d.ctx.foundDrives) EXPECT_LT(v.partitionStartLba, 256u);
}

// The original's 32-bit sector count is 0, its copy at +6 holds the count:
// one drive at the original's start, with the copy's count.
TEST(SearchLostDrives, Fat32OriginalWithoutSizeMergesWithItsCopy) {
    MemoryDisk d(512);
    test::FatBootFields f = test::Fat32Fields();
    f.totalSectors32 = 0;
    d.put(100, test::FatBootSector(f));
    d.put(106, test::FatBootSector(test::Fat32Fields()));
    // The table lies where the original at 100 puts it, not where a volume starting at 106 would.
    d.fat32Start(100 + f.reservedSectors);
    SearchLostDrives(d.ctx, kMediaFixed);
    ASSERT_EQ(d.ctx.foundDrives.size(), 1u);
    const VolumeInfo& v = d.ctx.foundDrives[0];
    EXPECT_EQ(v.partitionStartLba, 100u);
    EXPECT_EQ(v.backupBootLba, 106u);
    // The count is far larger than the 512-sector disk, so it can only come from the copy's boot
    // sector.
    EXPECT_EQ(v.totalSectors, 1048576u);
    // 32 reserved sectors and two tables of 1024 leave 1046496 sectors, which at 8 per cluster are
    // 130812 clusters.
    EXPECT_EQ(v.clusterCount, (1048576u - 32 - 2 * 1024) / 8);
}

}  // namespace
}  // namespace rekovo
