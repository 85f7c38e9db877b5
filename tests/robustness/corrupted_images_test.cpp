// Every fixture image damaged in reproducible ways, then scanned, extracted
// and saved as a user would: no crash, no hang, output and memory bounded by
// the volume, and every item the scan keeps reachable from the root.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "browse/selection.h"
#include "disk/fault_device.h"
#include "engine/fat/fat_geometry.h"
#include "engine/item_walk.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/scan_driver.h"
#include "output/save_engine.h"
#include "support/exercise.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// Files above this size are left out of the saves; extraction of any file
// is cut here too.
constexpr uint64_t kOutputCap = 4u << 20;

std::vector<uint8_t> ImageBytes(const std::string& name) {
    std::ifstream in(test::Decompressed(test::FixturePath(name + ".img.xz")), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Byte ranges of an image's structures, from a scan of the clean image.
struct Layout {
    uint64_t tablesStart = 0;  // FAT: both tables; NTFS: the first $MFT records
    uint64_t tablesBytes = 0;
    std::vector<uint64_t> folders;  // FAT: first byte of every folder
    uint32_t folderBytes = 0;
};

Layout LayoutOf(const std::vector<uint8_t>& bytes) {
    RecoveryContext ctx;
    ctx.deviceHandle = std::make_unique<test::ViewDevice>(bytes);
    ctx.keepRunning = 1;
    EXPECT_TRUE(test::LoadMounted(ctx));
    const VolumeInfo& v = ctx.volume;
    Layout layout;
    if (v.kind == VolumeKind::Ntfs) {
        layout.tablesStart = *RecordSectorOf(ctx, 0) * 512;
        layout.tablesBytes = 256u * v.mftRecordBytes;
        return layout;
    }
    layout.tablesStart = v.fatLba * 512;
    layout.tablesBytes = (v.kind == VolumeKind::Exfat ? 1ull : 2ull) * v.sectorsPerFat * 512;
    layout.folderBytes = HasFixedRootArea(v.kind) ? 512 : v.bytesPerCluster;
    RunScan(ctx, DriveSource::Mounted);
    ForEachItem(ctx.rootItem, [&](const ItemNode* node, size_t) {
        if (node->isFolder() && node->key >= 2)
            layout.folders.push_back(FatClusterLba(v, node->key) * 512);
        return true;
    });
    layout.folders.push_back(HasFixedRootArea(v.kind) ? v.rootLba * 512
                                                      : FatClusterLba(v, FatRootKey(v)) * 512);
    return layout;
}

// Seeded random bytes in `spots` places of 16 bytes within [start, start + length).
void Scribble(std::vector<uint8_t>& bytes, std::mt19937& random, uint64_t start, uint64_t length,
              int spots) {
    if (length < 16) return;
    for (int i = 0; i < spots; ++i) {
        uint64_t at = start + random() % (length - 15);
        for (uint64_t j = at; j < at + 16 && j < bytes.size(); ++j)
            bytes[j] = static_cast<uint8_t>(random());
    }
}

struct Damage {
    const char* name;
    void (*apply)(std::vector<uint8_t>&, const Layout&, std::mt19937&);
};

const Damage kDamages[] = {
    {"BootSector",
     [](std::vector<uint8_t>& b, const Layout&, std::mt19937& r) { Scribble(b, r, 11, 80, 2); }},
    {"Tables", [](std::vector<uint8_t>& b, const Layout& l,
                  std::mt19937& r) { Scribble(b, r, l.tablesStart, l.tablesBytes, 200); }},
    {"Folders",
     [](std::vector<uint8_t>& b, const Layout& l, std::mt19937& r) {
         for (uint64_t folder : l.folders) Scribble(b, r, folder, l.folderBytes, 3);
     }},
    {"Everything",
     [](std::vector<uint8_t>& b, const Layout& l, std::mt19937& r) {
         Scribble(b, r, l.tablesStart, l.tablesBytes, 50);
         for (uint64_t folder : l.folders) Scribble(b, r, folder, l.folderBytes, 1);
         Scribble(b, r, 0, b.size(), 2000);
     }},
    {"Truncated",
     [](std::vector<uint8_t>& b, const Layout&, std::mt19937&) { b.resize(b.size() / 2); }},
    {"ZeroedRange",
     [](std::vector<uint8_t>& b, const Layout& l, std::mt19937&) {
         uint64_t from = l.tablesStart + l.tablesBytes / 4;
         std::fill(b.begin() + static_cast<std::ptrdiff_t>(from),
                   b.begin() + static_cast<std::ptrdiff_t>(from + b.size() / 8), 0);
     }},
};

const char* const kImages[] = {"fat16-16m", "fat16-64m", "fat32", "sample", "ntfs-512", "ntfs-4k",
                               "fat12-16m", "fat12-floppy", "exfat-512",
                               // already hostile: the damage lands on top
                               "hostile-mft-extent-repeated", "hostile-mft-171-runs",
                               "hostile-resident-repeated"};

class CorruptedImage : public testing::TestWithParam<std::tuple<const char*, Damage>> {};

// Saves the ticked items (every file up to the cap) into a fresh folder.
void SaveAll(RecoveryContext& ctx, bool zip) {
    SelectItems(ctx, {}, false);
    ForEachItem(ctx.rootItem, [](ItemNode* node, size_t) {
        if (!node->isFolder() && node->size > kOutputCap) node->ticked = 0;
        return true;
    });
    CountTicked(ctx, false);
    std::string out = test::MakeTempDir();
    ctx.compressOutput = zip;
    SetDestination(ctx, out);
    // Damage may leave files incomplete, which the save reports; it must not
    // end the save.
    SaveResult result = SaveTickedItems(ctx, SAVE_TO_FOLDER);
    EXPECT_TRUE(result == SaveResult::Completed || result == SaveResult::Incomplete)
        << static_cast<int>(result);
    fs::remove_all(out);
}

TEST_P(CorruptedImage, ScanExtractAndSaveStayBounded) {
    const auto& [image, damage] = GetParam();
    std::vector<uint8_t> bytes = ImageBytes(image);
    Layout layout = LayoutOf(bytes);
    std::mt19937 random(20240601);
    damage.apply(bytes, layout, random);
    for (DriveSource source : {DriveSource::Mounted, DriveSource::Found}) {
        RecoveryContext ctx;
        RecordingFrontend ui;
        ctx.frontend = &ui;
        ctx.keepRunning = 1;
        ctx.deviceHandle = std::make_unique<MemoryDevice>(bytes);
        if (!test::LoadMounted(ctx)) continue;
        if (source == DriveSource::Found && ctx.volume.kind == VolumeKind::Ntfs)
            continue;  // the same scan
        EXPECT_EQ(RunScan(ctx, source), OperationOutcome::Completed);
        test::Exercised done = test::ExtractEveryFile(ctx, kOutputCap);
        EXPECT_EQ(done.reachable + 1, ctx.itemTree.liveNodes()) << "nodes out of reach of the root";
        // An item takes at least one 32-byte folder entry or one MFT record.
        EXPECT_LE(ctx.itemTree.liveNodes(), bytes.size() / 32 + 2);
        EXPECT_LE(done.extractedBytes, done.files * kOutputCap);
        ui.messages.clear();  // the cap shows as a full disk
        SaveAll(ctx, false);
        SaveAll(ctx, true);
        EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CorruptedImage,
                         testing::Combine(testing::ValuesIn(kImages), testing::ValuesIn(kDamages)),
                         [](const testing::TestParamInfo<CorruptedImage::ParamType>& param) {
                             std::string name = std::string(std::get<0>(param.param)) + "_" +
                                                std::get<1>(param.param).name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace rekovo
