// FAT volumes made by mkfs.fat and mtools, scanned through the engine with
// their own sector size: long names across cluster boundaries, attribute 0,
// the 0x05 escape, the last clusters, root folders of other sizes, and 2048-
// and 4096-byte sectors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/boot_sector.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_walk.h"
#include "engine/scan_driver.h"
#include "engine/sector_reader.h"
#include "engine/utf8.h"
#include "search/found_drive.h"
#include "search/lost_partition_search.h"
#include "support/case_name.h"
#include "support/listings.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

// One fixture image opened as a volume of `sectorBytes`-byte sectors.
struct ImageVolume {
    RecordingFrontend ui;
    RecoveryContext ctx;

    ImageVolume(const std::string& name, uint16_t sectorBytes) {
        ctx.frontend = &ui;
        ctx.keepRunning = 1;
        ctx.partitionName = test::Decompressed(test::FixturePath(name + ".img.xz"));
        ctx.volume.bytesPerSector = sectorBytes;
        EXPECT_TRUE(OpenDevice(ctx));
        ctx.volume.totalSectors = ctx.deviceHandle->sizeBytes() / sectorBytes;
        ctx.volume.backupBootLba = 6;
    }

    void scanMounted() {
        ASSERT_EQ(LoadVolume(ctx), VolumeLoad::Loaded);
        EXPECT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    }

    // The image searched as a disk: the volume it holds, scanned as a found
    // drive.
    void scanFound() {
        const uint16_t sectorBytes = ctx.volume.bytesPerSector;
        ctx.volume = VolumeInfo{};
        ctx.volume.bytesPerSector = sectorBytes;
        ctx.volume.totalSectors = ctx.deviceHandle->sizeBytes() / sectorBytes;
        SearchLostDrives(ctx, kMediaFixed);
        ASSERT_EQ(ctx.foundDrives.size(), 1u);
        ASSERT_TRUE(PrepareFoundDrive(ctx, 0));
        EXPECT_EQ(RunScan(ctx, DriveSource::Found), OperationOutcome::Completed);
    }

    // Every item by its path from the root.
    std::multimap<std::string, const ItemNode*> items() const {
        std::multimap<std::string, const ItemNode*> byPath;
        std::vector<std::string> folders;
        ForEachItem(ctx.rootItem, [&](const ItemNode* node, size_t depth) {
            folders.resize(depth);
            std::string path;
            for (const std::string& f : folders) path += f + "/";
            path += Utf16ToUtf8(node->name);
            byPath.emplace(path, node);
            folders.push_back(Utf16ToUtf8(node->name));
            return true;
        });
        return byPath;
    }

    std::string md5(const ItemNode& file) {
        BufferOutputSink out;
        ExtractFile(ctx, file, out);
        const std::string folder = test::MakeTempDir();
        const std::string path = folder + "/content";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.bytes.data()),
                   static_cast<std::streamsize>(out.bytes.size()));
        const std::string sum = test::FileMd5(path);
        std::filesystem::remove_all(folder);
        return sum;
    }
};

std::string Describe(const ItemNode& node) {
    return std::string(node.isFolder() ? "d " : "f ") +
           (node.isPresent() ? "existing " : "deleted ") + std::to_string(node.size);
}

// Checks the items of a record: listed with their kind, state and size, and
// (where the record gives it) with their content.
void ExpectRecord(ImageVolume& volume, const std::vector<test::RecordLine>& record) {
    ASSERT_FALSE(record.empty());
    auto items = volume.items();
    for (const test::RecordLine& r : record) {
        const std::string want = r.kind + " " + r.state + " " + std::to_string(r.size);
        const ItemNode* found = nullptr;
        auto [first, last] = items.equal_range(r.path);
        for (auto it = first; it != last; ++it)
            if (Describe(*it->second) == want) found = it->second;
        EXPECT_NE(found, nullptr) << want << " " << r.path;
        if (found && r.md5 != "-") {
            EXPECT_EQ(volume.md5(*found), r.md5) << r.path;
        }
    }
}

// ---------------------------------------------------------------- other sector sizes

struct SectorSizeCase {
    const char* name;
    const char* image;
    uint16_t sectorBytes;
    VolumeKind kind;
    uint32_t rootSectors;
};

class OtherSectorSizes : public testing::TestWithParam<SectorSizeCase> {};

// Their records are read here with the sector size set by hand; opening
// them, which finds the size, is tested with OpenVolume.
TEST_P(OtherSectorSizes, ScanAndContentMatchTheRecord) {
    const SectorSizeCase& c = GetParam();
    ImageVolume volume(c.image, c.sectorBytes);
    volume.scanMounted();
    EXPECT_EQ(volume.ctx.volume.kind, c.kind);
    EXPECT_EQ(volume.ctx.volume.rootSectors, c.rootSectors);
    ExpectRecord(volume,
                 test::ReadRecordFile(test::FixturePath(std::string(c.image) + ".engine.tsv")));
    EXPECT_TRUE(volume.ui.messages.empty());
}

// 4096-byte sectors: the 512 root entries take 4 sectors, not 32.
INSTANTIATE_TEST_SUITE_P(
    Images, OtherSectorSizes,
    testing::Values(SectorSizeCase{"Fat16Sectors4096", "fat16-s4096", 4096, VolumeKind::Fat16, 4},
                    SectorSizeCase{"Fat32Sectors2048", "fat32-s2048", 2048, VolumeKind::Fat32, 0}),
    test::CaseName());

// ---------------------------------------------------------------- names

// Every name of a folder of long-named files, in both walk modes.
struct NamesCase {
    const char* name;
    const char* image;
    const char* folder;
    size_t files;
    bool found;  // scanned as a found drive
};

class LongNamesAcrossClusters : public testing::TestWithParam<NamesCase> {};

TEST_P(LongNamesAcrossClusters, ComeBackWhole) {
    const NamesCase& c = GetParam();
    ImageVolume volume(c.image, 512);
    if (c.found) {
        volume.scanFound();
    } else {
        volume.scanMounted();
    }
    // The files of the folder carry their long names, each one once; a name
    // cut at a cluster boundary would show the 8.3 name ("001NAM~1.TXT").
    const std::string prefix = std::string(c.folder) + "/";
    size_t files = 0;
    for (const auto& [path, node] : volume.items()) {
        if (path.rfind(prefix, 0) != 0) continue;
        ++files;
        std::string name = path.substr(prefix.size());
        EXPECT_EQ(name.find('~'), std::string::npos) << path;
        EXPECT_EQ(name.substr(name.size() - 4), ".txt") << path;
        EXPECT_NE(name.find(" Name a"), std::string::npos) << path;
    }
    EXPECT_EQ(files, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Images, LongNamesAcrossClusters,
    testing::Values(NamesCase{"Fat32Mounted", "fat32-names", "Long Names", 150, false},
                    NamesCase{"Fat32VeryLongMounted", "fat32-names", "Very Long Names", 70, false},
                    NamesCase{"Fat32Found", "fat32-names", "Long Names", 150, true},
                    NamesCase{"Fat32VeryLongFound", "fat32-names", "Very Long Names", 70, true},
                    NamesCase{"Fat16Mounted", "fat16-r224", "Documents/Long Names", 100, false},
                    NamesCase{"Fat16Found", "fat16-r224", "Documents/Long Names", 100, true}),
    test::CaseName());

// ---------------------------------------------------------------- single items

struct ItemCase {
    const char* name;
    const char* image;
    bool found;
    const char* path;
    const char* describe;
};

class RealVolumeItems : public testing::TestWithParam<ItemCase> {};

TEST_P(RealVolumeItems, AreListed) {
    const ItemCase& c = GetParam();
    ImageVolume volume(c.image, 512);
    if (c.found) {
        volume.scanFound();
    } else {
        volume.scanMounted();
    }
    auto items = volume.items();
    auto it = items.find(c.path);
    ASSERT_NE(it, items.end()) << c.path;
    EXPECT_EQ(Describe(*it->second), c.describe);
}

INSTANTIATE_TEST_SUITE_P(
    Images, RealVolumeItems,
    testing::Values(
        // mattrib -a: attribute 0, a plain file without the archive bit.
        ItemCase{"AttributeZero", "fat32-names", false, "PLAIN.TXT", "f existing 13"},
        ItemCase{"AttributeZeroFat16", "fat16-r224", false, "Documents/PLAIN.TXT", "f existing 13"},
        // mtools stores "Õ" of code page 850 (0xE5) as 0x05; read through code page 437.
        ItemCase{"EscapedFirstByte", "fat32-names", false, "\u03C3LD.TXT", "f existing 500"},
        // The folder in cluster clusterCount, its file in clusterCount + 1.
        ItemCase{"Fat32LastClusterMounted", "fat32-names", false, "Last Folder/Last File.txt",
                 "f existing 300"},
        ItemCase{"Fat32LastClusterFound", "fat32-names", true, "Last Folder/Last File.txt",
                 "f existing 300"},
        ItemCase{"Fat16LastClusterMounted", "fat16-r224", false, "Last Folder/Last File.txt",
                 "f existing 300"},
        ItemCase{"Fat16LastClusterFound", "fat16-r224", true, "Last Folder/Last File.txt",
                 "f existing 300"},
        // A root of 224 entries: 14 sectors, the data area right behind them.
        ItemCase{"Root224", "fat16-r224", false, "Documents/Meeting Notes January.txt",
                 "f existing 1834"}),
    test::CaseName());

TEST(RealVolumes, Root224TakesFourteenSectors) {
    ImageVolume volume("fat16-r224", 512);
    volume.scanMounted();
    EXPECT_EQ(volume.ctx.volume.rootSectors, 14u);
}

// mkfs.fat -F 12 with 4071 clusters: FAT16 only if the root is not counted.
TEST(RealVolumes, Fat12JustBelowTheLimitIsReadAsFat12) {
    ImageVolume volume("fat12-4071", 512);
    std::vector<uint8_t> sector(512);
    ASSERT_EQ(ReadRaw(volume.ctx, sector.data(), sector.size(), 0), 0);
    EXPECT_TRUE(IsFat12BootSector(sector));
    EXPECT_FALSE(IsFat16BootSector(sector));
    EXPECT_FALSE(IsFat32BootSector(sector));
    volume.scanMounted();
    EXPECT_EQ(volume.ctx.volume.kind, VolumeKind::Fat12);
    EXPECT_EQ(volume.ctx.volume.clusterCount, 4071u);
    ExpectRecord(volume, test::ReadFixtureRecord("fat12-4071"));
    // Searched as a disk, it is no found drive either.
    volume.ctx.volume.totalSectors = volume.ctx.deviceHandle->sizeBytes() / 512;
    SearchLostDrives(volume.ctx, kMediaFixed);
    EXPECT_TRUE(volume.ctx.foundDrives.empty());
}

}  // namespace
}  // namespace rekovo
